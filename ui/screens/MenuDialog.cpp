#include "ui/screens/MenuDialog.h"

RESULT CMenuDialog::Load() { return ERR_FAILED; }

RESULT CMenuDialog::LoadFromRaw(CStream* /*stream*/) { return ERR_FAILED; }

void CMenuDialog::ShowDialog(int32_t /*dialog*/) {}

void CMenuDialog::GoBack(bool /*playSound*/) {}

void CMenuDialog::PlayClickSound() {}

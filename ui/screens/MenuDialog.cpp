#include "ui/screens/MenuDialog.h"

RESULT CMenuDialog::Load() { return ERR_FAILED; }

void CMenuDialog::Render() { m_nResult = DIALOG_ITEM_COUNT; }

void CMenuDialog::LoadSound() {}

RESULT CMenuDialog::LoadFromRaw(CStream* /*stream*/) { return ERR_FAILED; }

void CMenuDialog::ShowDialog(int32_t dialog)
{
    m_nDialog = dialog;
    m_nResult = DIALOG_ITEM_COUNT;
}

void CMenuDialog::PlayClickSound() {}

void CMenuDialog::HideNavButtons() {}

void CMenuDialog::ShowNavButtons(bool /*previous*/, bool /*next*/, bool /*close*/) {}

void CMenuDialog::ShowTimerButton(int32_t /*alpha*/) {}

void CMenuDialog::ShowPlatformButton() {}

void CMenuDialog::ShowCollectionButton(bool /*centred*/) {}

void CMenuDialog::ShowSocialButtons() {}

void CMenuDialog::UpdateNavButtons() {}

int32_t CMenuDialog::GetNavInput() { return 0; }

void CMenuDialog::RenderNavButtons() {}

RESULT CMenuDialog::LoadCredits() { return ERR_FAILED; }

int32_t CMenuDialog::UpdateCredits() { return DIALOG_ITEM_COUNT; }

void CMenuDialog::RenderCredits() {}

void CMenuDialog::UnloadCredits() {}

void CMenuDialog::GoBack(bool /*playSound*/) {}

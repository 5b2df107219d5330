/*
 * Keeps an id-to-template map that holds only the callers' pointers, so registering copies
 * nothing.
 */
#include "platform/win32/WinResource.h"

#include <map>

namespace {

std::map<int, const DialogTemplate*>& DialogTemplates()
{
    // Built on first use, so a registration made during static initialization finds the map ready.
    static std::map<int, const DialogTemplate*> templates;
    return templates;
}

} // namespace

void RegisterDialogTemplate(int id, const DialogTemplate* dialogTemplate)
{
    if (dialogTemplate)
        DialogTemplates()[id] = dialogTemplate;
    else
        DialogTemplates().erase(id);
}

const DialogTemplate* FindDialogTemplate(int id)
{
    const auto found = DialogTemplates().find(id);
    return found == DialogTemplates().end() ? nullptr : found->second;
}

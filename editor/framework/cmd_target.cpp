// cmd_target.cpp: CCmdTarget message maps, UpdateCommandUi, ExecuteCommand.
#include "editor/framework/cmd_target.h"

#include <new>

void CCmdTarget::MapCommand(CommandId id, Handler handler) { m_commands[id] = std::move(handler); }

// A second range with the same first id replaces the earlier one even when its last id differs;
// ranges with different first ids are all kept, overlapping or not.
void CCmdTarget::MapCommandRange(CommandId first, CommandId last, RangeHandler handler)
{
    m_commandRanges[first] = Range{last, std::move(handler)};
}

void CCmdTarget::MapUpdate(CommandId id, UpdateHandler handler) { m_updates[id] = std::move(handler); }

void CCmdTarget::MapUpdateRange(CommandId first, CommandId last, UpdateHandler handler)
{
    m_updateRanges[first] = UpdateRange{last, std::move(handler)};
}

void CCmdTarget::MapUpdateList(std::initializer_list<CommandId> ids, const UpdateHandler& handler)
{
    for (CommandId id : ids) m_updates[id] = handler;
}

namespace {

// Ranges are keyed by their first id, so upper_bound lands just past every range starting at or
// below id. The walk goes backward through all of them, not only the nearest, because a nearer
// range may end before id while an earlier one still covers it. Example: ranges [10, 50] and [20,
// 25], id 30: [20, 25] fails, [10, 50] matches. The result points into the map.
template <typename Map>
auto FindInRanges(Map& ranges, CommandId id) -> decltype(&ranges.begin()->second)
{
    auto it = ranges.upper_bound(id);
    while (it != ranges.begin()) {
        --it;
        if (id >= it->first && id <= it->second.last) return &it->second;
    }
    return nullptr;
}

}  // namespace

bool CCmdTarget::HasCommandHandler(CommandId id) const
{
    return m_commands.count(id) != 0 || FindInRanges(m_commandRanges, id) != nullptr;
}

bool CCmdTarget::HasUpdateHandler(CommandId id) const
{
    return m_updates.count(id) != 0 || FindInRanges(m_updateRanges, id) != nullptr;
}

bool CCmdTarget::InvokeCommand(CommandId id)
{
    if (auto it = m_commands.find(id); it != m_commands.end()) {
        // Copy first: the handler may close the window that owns this map.
        Handler handler = it->second;
        handler();
        return true;
    }
    // An exact entry wins over a range. The range handler is copied for the same reason as above
    // and receives the id, so one function serves the whole span.
    if (auto* range = FindInRanges(m_commandRanges, id)) {
        RangeHandler handler = range->handler;
        handler(id);
        return true;
    }
    return false;
}

bool CCmdTarget::InvokeUpdate(CCmdUI* ui)
{
    // Unlike InvokeCommand, the update handler runs in place, without a copy.
    if (auto it = m_updates.find(ui->m_nID); it != m_updates.end()) {
        it->second(ui);
        return true;
    }
    if (auto* range = FindInRanges(m_updateRanges, ui->m_nID)) {
        range->handler(ui);
        return true;
    }
    return false;
}

bool UpdateCommandUi(const CommandRoute& route, CCmdUI& ui)
{
    // Only command handlers count for presence here; the search stops at the first target that has
    // one.
    bool hasHandler = false;
    for (CCmdTarget* target : route)
        if (target && target->HasCommandHandler(ui.m_nID)) {
            hasHandler = true;
            break;
        }
    // Note 1: enabled by the presence of a handler unless an update handler decides.
    CCmdUI fresh(ui.m_nID, hasHandler);
    // Replacing ui clears any check, text and EnableChanged left by an earlier use of the same
    // object.
    ui = fresh;
    // The first target with an update handler decides, and true is returned even when that handler
    // disables the command; later targets are not asked.
    for (CCmdTarget* target : route)
        if (target && target->InvokeUpdate(&ui)) return true;
    return hasHandler;
}

CommandMemoryGuard& CommandOutOfMemoryHandler()
{
    static CommandMemoryGuard guard;
    return guard;
}

bool ExecuteCommand(const CommandRoute& route, CommandId id)
{
    // When disabled, neither the guard's begin nor any handler is called.
    CCmdUI ui(id);
    UpdateCommandUi(route, ui);
    if (!ui.IsEnabled()) return false;
    // Note 4. Copied: a handler may replace the guard (a test, an application going away).
    const CommandMemoryGuard guard = CommandOutOfMemoryHandler();
    const std::any state = guard.begin ? guard.begin() : std::any();
    try {
        // False when an update handler enabled the command but no target maps a handler for it.
        for (CCmdTarget* target : route)
            if (target && target->InvokeCommand(id)) return true;
    } catch (const std::bad_alloc&) {
        // Only std::bad_alloc is caught; any other exception leaves ExecuteCommand. True is
        // returned whether or not failed is set.
        if (guard.failed) guard.failed(id, state);
        return true;
    }
    return false;
}

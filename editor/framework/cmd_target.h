// cmd_target.h: command routing with update handlers.
//
//   CCmdUI          the state an update handler sets for one command: enabled, check, text
//   CCmdTarget      a message map: command id -> handler, command id -> update handler
//   CommandRoute    the targets a command passes, in order: view, document, child frame,
//                   main frame, application
//   UpdateCommandUi runs the first update handler on the route (or enables by handler presence)
//   ExecuteCommand  re-runs the update handler and, when the command is enabled, its handler
//
// Notes:
//  1. A command is enabled when some target on the route has a handler for it, unless the
//     first update handler found on the route says otherwise. An update handler may only set
//     the check mark or the text and leave the enabled state alone.
//  2. Every way a command is started (menu, toolbar, accelerator, a command sent by code or
//     by a test) goes through ExecuteCommand, so a command that its update handler leaves
//     disabled never runs.
//  3. Ids keep the numeric values of the resources; the handler of the first target on the
//     route that maps the id runs, the others are not asked.
//  4. A command whose handler runs out of memory (std::bad_alloc) does not end the program:
//     ExecuteCommand hands the failure to CommandOutOfMemoryHandler (the application's: it
//     closes what the command had begun and says so) and returns true.
#pragma once

#include "editor/framework/afx_ids.h"

#include <QString>

#include <any>
#include <array>
#include <functional>
#include <map>
#include <optional>

class CCmdUI {
public:
    explicit CCmdUI(CommandId id, bool enabled = false) : m_nID(id), m_bEnabled(enabled) {}

    void Enable(bool on = true)
    {
        m_bEnabled = on;
        m_bEnableChanged = true;
    }
    // 0 unchecked, 1 checked (2 indeterminate, shown as checked).
    void SetCheck(int check = 1) { m_nCheck = check; }
    void SetRadio(bool on = true) { m_nCheck = on ? 1 : 0; }
    void SetText(const QString& text) { m_text = text; }

    bool IsEnabled() const { return m_bEnabled; }
    bool EnableChanged() const { return m_bEnableChanged; }
    std::optional<int> Check() const { return m_nCheck; }
    const std::optional<QString>& Text() const { return m_text; }

    CommandId m_nID;

private:
    bool m_bEnabled;
    bool m_bEnableChanged = false;
    std::optional<int> m_nCheck;
    std::optional<QString> m_text;
};

class CCmdTarget {
public:
    using Handler = std::function<void()>;
    using RangeHandler = std::function<void(CommandId)>;
    using UpdateHandler = std::function<void(CCmdUI*)>;

    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Message-map entries. A later entry for the same id replaces the earlier one.
    void MapCommand(CommandId id, Handler handler);
    void MapCommandRange(CommandId first, CommandId last, RangeHandler handler);
    void MapUpdate(CommandId id, UpdateHandler handler);
    void MapUpdateRange(CommandId first, CommandId last, UpdateHandler handler);
    // The same update handler for a list of ids (the shared families of the image commands).
    void MapUpdateList(std::initializer_list<CommandId> ids, const UpdateHandler& handler);

    bool HasCommandHandler(CommandId id) const;
    bool HasUpdateHandler(CommandId id) const;
    // Runs the handler; false when this target maps no handler for id.
    bool InvokeCommand(CommandId id);
    // Runs the update handler; false when this target maps none for id.
    bool InvokeUpdate(CCmdUI* ui);

private:
    struct Range {
        CommandId last;
        RangeHandler handler;
    };
    struct UpdateRange {
        CommandId last;
        UpdateHandler handler;
    };
    std::map<CommandId, Handler> m_commands;
    std::map<CommandId, Range> m_commandRanges;   // keyed by first id
    std::map<CommandId, UpdateHandler> m_updates;
    std::map<CommandId, UpdateRange> m_updateRanges;
};

// View, document, child frame, main frame, application; null entries are skipped.
using CommandRoute = std::array<CCmdTarget*, 5>;

// Fills ui for its id along the route (note 1). Returns true when any target maps the
// command or an update handler for it.
bool UpdateCommandUi(const CommandRoute& route, CCmdUI& ui);
// Note 2: true when the command was enabled and a handler ran.
bool ExecuteCommand(const CommandRoute& route, CommandId id);
// Note 4: set around a command's handler; begin is called before it (its result is handed
// back), failed when the handler threw std::bad_alloc.
struct CommandMemoryGuard {
    std::function<std::any()> begin;
    std::function<void(CommandId, const std::any&)> failed;
};
CommandMemoryGuard& CommandOutOfMemoryHandler();

// The command router: route order, update handlers deciding before any command runs,
// enabling by handler presence, ranges, and check/text states.
#include "editor/framework/cmd_target.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Route lists the five targets in the order view, doc, child, frame, app, and these tests rely on
// that order to decide which handler comes first.
struct Targets {
    CCmdTarget view, doc, child, frame, app;
    CommandRoute Route() { return {&view, &doc, &child, &frame, &app}; }
};

// Three targets map 100, but doc comes before frame and app on the route, so only doc's handler
// runs and ran holds exactly one entry.
TEST(CommandRouter, FirstHandlerOnTheRouteRuns)
{
    Targets t;
    std::vector<const char*> ran;
    t.app.MapCommand(100, [&] { ran.push_back("app"); });
    t.doc.MapCommand(100, [&] { ran.push_back("doc"); });
    t.frame.MapCommand(100, [&] { ran.push_back("frame"); });
    EXPECT_TRUE(ExecuteCommand(t.Route(), 100));
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_STREQ(ran[0], "doc");
    // Without the view and document (no window open) the frame is first.
    EXPECT_TRUE(ExecuteCommand(CommandRoute{nullptr, nullptr, nullptr, &t.frame, &t.app}, 100));
    EXPECT_STREQ(ran.back(), "frame");
}

// ExecuteCommand asks doc's update handler first. While busy is true the handler disables 57604,
// so the call returns false and runs stays 0. The same call succeeds once busy is cleared.
TEST(CommandRouter, UpdateHandlerDecidesBeforeAnySentCommand)
{
    Targets t;
    int runs = 0;
    bool busy = true;
    t.doc.MapCommand(57604, [&] { ++runs; });
    t.doc.MapUpdate(57604, [&](CCmdUI* ui) { ui->Enable(!busy); });
    EXPECT_FALSE(ExecuteCommand(t.Route(), 57604)) << "disabled: a sent command does not run";
    EXPECT_EQ(runs, 0);
    busy = false;
    EXPECT_TRUE(ExecuteCommand(t.Route(), 57604));
    EXPECT_EQ(runs, 1);
}

// Each row makes a fresh CCmdUI, updates it along the full route and compares its enabled and
// check states. Enabling follows whether a command handler exists: id 2 is checked but has no
// handler, so it stays disabled, while id 3 has both and is enabled and checked.
TEST(CommandRouter, StatesTable)
{
    Targets t;
    t.app.MapCommand(1, [] {});                                      // handler only
    t.view.MapUpdate(2, [](CCmdUI* ui) { ui->SetCheck(1); });        // check only, no handler
    t.view.MapCommand(3, [] {});
    t.view.MapUpdate(3, [](CCmdUI* ui) { ui->SetCheck(1); });        // check, enabled by handler
    t.doc.MapUpdate(4, [](CCmdUI* ui) { ui->SetText(QStringLiteral("Undo (3)\tCtrl+Z")); ui->Enable(false); });
    t.frame.MapCommandRange(10, 19, [](CommandId) {});
    // The update handler reads m_nID, so ids 10 and 11 are enabled and 12 to 19 are disabled, even
    // though the range command handler covers all of them.
    t.frame.MapUpdateRange(10, 19, [](CCmdUI* ui) { ui->Enable(ui->m_nID < 12); });
    struct Row {
        const char* what;
        CommandId id;
        bool enabled;
        // An unset check compares through value_or(-1), so a state that SetCheck never touched
        // reads as -1.
        int check;  // -1 untouched
    } rows[] = {
        {"a handler anywhere enables", 1, true, -1},
        {"no handler: disabled even when checked", 2, false, 1},
        {"handler and check", 3, true, 1},
        {"update handler disables", 4, false, -1},
        {"range handler, range update: inside", 11, true, -1},
        {"range handler, range update: outside", 12, false, -1},
        {"nothing maps it: disabled", 999, false, -1},
    };
    for (const Row& r : rows) {
        CCmdUI ui(r.id);
        UpdateCommandUi(t.Route(), ui);
        EXPECT_EQ(ui.IsEnabled(), r.enabled) << r.what;
        EXPECT_EQ(ui.Check().value_or(-1), r.check) << r.what;
    }
    // The text that id 4's update handler set, including the tab and shortcut part, is kept on the
    // CCmdUI even though the same handler disables the command.
    CCmdUI undo(4);
    UpdateCommandUi(t.Route(), undo);
    EXPECT_EQ(undo.Text().value_or(QString()), QStringLiteral("Undo (3)\tCtrl+Z"));
}

}  // namespace

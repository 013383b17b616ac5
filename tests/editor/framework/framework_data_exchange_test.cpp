// Data exchange: parsing, the standard validation texts, focus and selection of the bad
// field, the dialog staying open, and writing only changed texts.
#include "editor/framework/data_exchange.h"
#include "editor/framework/number_text.h"
#include "tests/editor/scripted_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>
#include <string>
#include <cstdlib>
#include <clocale>

#include <memory>

namespace {

// Each control's object name is its numeric id, which is how FindControlAs and the DDX calls find
// it. The controls are children of the dialog, so Qt destroys them with it.
class TestDialog : public CDialog {
public:
    TestDialog()
    {
        for (int id : {1000, 1001, 1002, 1003}) {
            auto* e = new QLineEdit(this);
            e->setObjectName(QString::number(id));
        }
        auto* c = new QCheckBox(this);
        c->setObjectName(QStringLiteral("1004"));
    }
    // 2 is the lower bound of the DDV range below, so reading back an untouched field passes
    // validation.
    int m_nSize = 2;
    // A uint8_t target makes DDX_Text accept only 0 to 255, as the table's byte rows show.
    uint8_t m_byLevel = 128;
    float m_fFactor = 12.345f;
    unsigned m_nCount = 7;
    // An int check state: 1 shows as Qt::Checked.
    int m_bCheck = 1;

protected:
    // DDV_MinMaxInt comes right after the DDX_Text of the same member, so it checks the value just
    // read. The first failing step shows one message and selects that field.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 1000, m_nSize);
        DDV_MinMaxInt(dx, m_nSize, 2, 256);
        DDX_Text(dx, 1001, m_byLevel);
        DDX_Text(dx, 1002, m_fFactor);
        DDX_Text(dx, 1003, m_nCount);
        DDX_Check(dx, 1004, m_bCheck);
    }
};

// QApplication keeps a reference to argc and uses argv, so both are globals that outlive it.
int g_argc = 1;
char g_arg0[] = "framework_tests";
char* g_argv[] = {g_arg0, nullptr};

// One application for the dialogs of these tests, ended with the test program.
class AppEnvironment : public ::testing::Environment {
public:
    void TearDown() override { s_app.reset(); }
    // Made lazily by App() and reset in TearDown, so the application ends before static
    // destruction.
    static inline std::unique_ptr<QApplication> s_app;
};
// Registering during static initialisation hands the environment to gtest, which calls TearDown
// once after all tests.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Every test that builds widgets calls this first, since Qt widgets need an existing QApplication.
QApplication& App()
{
    if (!AppEnvironment::s_app) AppEnvironment::s_app = std::make_unique<QApplication>(g_argc, g_argv);
    return *AppEnvironment::s_app;
}

// Each row builds a fresh dialog, fills its controls from the members, and overwrites only the
// row's field. It then reads everything back, so only that field can fail.
TEST(DataExchange, ValidationTable)
{
    App();
    struct Row {
        const char* what;
        int field;
        const char* text;
        const char* message;  // null: accepted
    } rows[] = {
        {"integer with blanks", 1000, " 17 ", nullptr},
        {"not an integer", 1000, "1x", "Please enter an integer."},
        {"intermediate text while typing", 1000, "-", "Please enter an integer."},
        {"below the range", 1000, "1", "Please enter an integer between 2 and 256."},
        {"above the range", 1000, "257", "Please enter an integer between 2 and 256."},
        {"byte out of range", 1001, "256", "Please enter an integer between 0 and 255."},
        {"negative byte", 1001, "-1", "Please enter an integer between 0 and 255."},
        {"not a number", 1002, "1,5", "Please enter a number."},
        {"a number in exponent form", 1002, "1e2", nullptr},
        {"NaN is not a number", 1002, "nan", "Please enter a number."},
        {"NaN in capitals", 1002, "NAN", "Please enter a number."},
        {"infinity", 1002, "inf", "Please enter a number."},
        {"minus infinity", 1002, "-infinity", "Please enter a number."},
        {"beyond a float", 1002, "1e39", "Please enter a number."},
        {"beyond a double", 1002, "1e999", "Please enter a number."},
        {"the largest float", 1002, "3.4e38", nullptr},
        {"negative unsigned", 1003, "-3", "Please enter a positive integer."},
    };
    for (const Row& r : rows) {
        // The runner records the text of each message it is given in runner.messages. The scope
        // object installs it for this iteration only.
        ScriptedRunner runner;
        ScopedDialogRunner scope(&runner);
        TestDialog dlg;
        dlg.UpdateData(false);
        auto* edit = FindControlAs<QLineEdit>(&dlg, r.field);
        edit->setText(QString::fromLatin1(r.text));
        dlg.show();
        const bool ok = dlg.UpdateData(true);
        EXPECT_EQ(ok, r.message == nullptr) << r.what;
        if (r.message) {
            // Exactly one message: the exchange stops at the first bad field rather than reporting
            // each one.
            ASSERT_EQ(runner.messages.size(), 1) << r.what;
            EXPECT_EQ(runner.messages[0], QString::fromLatin1(r.message)) << r.what;
            EXPECT_EQ(edit->selectedText(), edit->text()) << r.what << ": the bad field is selected";
        }
        // OK with a failing field keeps the dialog open (no result).
        if (r.message) {
            // -1 is neither Accepted nor Rejected, so an unchanged result shows OnOK did not end
            // the dialog.
            dlg.setResult(-1);
            dlg.OnOK();
            EXPECT_EQ(dlg.result(), -1) << r.what;
        }
    }
}

// Floats are written in their shortest form: 5.5 gives "5.5", -5.0 gives "-5", and 12.345f gives
// "12.345" rather than the longer digits of the float widened to double.
TEST(DataExchange, WritesMembersAsTheClassLibraryShowsThem)
{
    App();
    TestDialog dlg;
    dlg.m_fFactor = 5.5f;
    dlg.UpdateData(false);
    EXPECT_EQ(FindControlAs<QLineEdit>(&dlg, 1002)->text(), QStringLiteral("5.5"));
    dlg.m_fFactor = -5.0f;
    dlg.UpdateData(false);
    EXPECT_EQ(FindControlAs<QLineEdit>(&dlg, 1002)->text(), QStringLiteral("-5"));
    dlg.m_fFactor = 12.345f;
    dlg.UpdateData(false);
    EXPECT_EQ(FindControlAs<QLineEdit>(&dlg, 1002)->text(), QStringLiteral("12.345"));
    EXPECT_EQ(FindControlAs<QCheckBox>(&dlg, 1004)->checkState(), Qt::Checked);

    // A change handler runs only for a real change of the text.
    int changes = 0;
    // Field 1000 already shows "2" from the writes above. Writing the same value again leaves its
    // text alone and emits nothing, and only 64 changes it.
    QObject::connect(FindControlAs<QLineEdit>(&dlg, 1000), &QLineEdit::textChanged, [&] { ++changes; });
    dlg.UpdateData(false);
    EXPECT_EQ(changes, 0);
    dlg.m_nSize = 64;
    dlg.UpdateData(false);
    EXPECT_EQ(changes, 1);
}

// runner.dialogs holds one script. DoModal passes the dialog to it, the script types 32 and
// presses OK, and its return value becomes DoModal's result.
TEST(DataExchange, OkAcceptsThroughTheRunner)
{
    App();
    ScriptedRunner runner;
    ScopedDialogRunner scope(&runner);
    runner.dialogs.push_back([](QDialog& d) {
        FindControlAs<QLineEdit>(&d, 1000)->setText(QStringLiteral("32"));
        static_cast<CDialog&>(d).OnOK();
        return d.result();
    });
    TestDialog dlg;
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nSize, 32);
}

}  // namespace

// The application takes LC_NUMERIC from the environment; a field still reads "5.5" as the
// dialogs write it, under a locale whose decimal mark is a comma.
TEST(DataExchange, NumbersReadTheSameUnderACommaLocale)
{
    // mkdtemp replaces the X's in place. The compiled locale goes into this folder, and LOCPATH
    // points glibc's setlocale at it.
    char dir[] = "/tmp/pictrel-locale-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string cmd = std::string("localedef -i de_DE -f UTF-8 ") + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    // Skipped where localedef or its de_DE source is not installed.
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
    ::setenv("LOCPATH", dir, 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    double v = 0;
    // ParseDdxNumber reads '.' as the decimal mark whatever LC_NUMERIC says, so "5.5" is read and
    // "5,5" is refused.
    const bool dot = ParseDdxNumber(QStringLiteral("5.5"), v);
    // Copied because the second call reuses v.
    const double value = v;
    const bool comma = ParseDdxNumber(QStringLiteral("5,5"), v);
    // The C locale and environment are restored before the checks, so later tests in this process
    // do not run under the comma locale.
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
    std::system((std::string("rm -rf ") + dir).c_str());
    EXPECT_TRUE(dot);
    EXPECT_EQ(value, 5.5);
    EXPECT_FALSE(comma);
}

// Each text is read both as a double and as a float. Both outputs start at 7, so a refused read
// can be seen to write nothing. A row can be true for double and false for float: 1e39 fits a
// double but not a float. Non-finite values, overflow, a comma, an empty text and a lone sign are
// all refused.
TEST(DataExchange, NumberReaderTable)
{
    struct Row {
        const char* what;
        const char* text;
        bool asDouble, asFloat;
        double value;  // when read
    } rows[] = {
        {"plain", "2.5", true, true, 2.5},
        {"blanks and a plus", " +2.5\t", true, true, 2.5},
        {"negative exponent form", "-1e-3", true, true, -1e-3},
        {"nan", "nan", false, false, 0},
        {"nan with a payload", "nan(123)", false, false, 0},
        {"inf", "inf", false, false, 0},
        {"-inf", "-inf", false, false, 0},
        {"infinity", "Infinity", false, false, 0},
        {"1e39: a double, not a float", "1e39", true, false, 1e39},
        {"-1e39", "-1e39", true, false, -1e39},
        {"1e999: beyond a double", "1e999", false, false, 0},
        {"the largest double", "1.7976931348623157e308", true, false, 1.7976931348623157e308},
        {"a comma", "1,5", false, false, 0},
        {"empty", "", false, false, 0},
        {"only a sign", "+", false, false, 0},
    };
    for (const Row& r : rows) {
        double d = 7;
        EXPECT_EQ(ParseDialogNumber(r.text, d), r.asDouble) << r.what;
        EXPECT_EQ(d, r.asDouble ? r.value : 7.0) << r.what << " (7: nothing written)";
        float f = 7;
        EXPECT_EQ(ParseDialogFloat(r.text, f), r.asFloat) << r.what;
        EXPECT_EQ(f, r.asFloat ? float(r.value) : 7.0f) << r.what << " (7: nothing written)";
    }
    // Integers are read into int64_t. The 32-bit minimum with blanks around it is read. Twenty
    // nines overflow int64 and are refused rather than clamped.
    int64_t i = 0;
    EXPECT_TRUE(ParseDialogInteger(" -2147483648 ", i));
    EXPECT_EQ(i, -2147483648LL);
    EXPECT_FALSE(ParseDialogInteger("99999999999999999999", i));
    EXPECT_FALSE(ParseDialogInteger("nan", i));
}

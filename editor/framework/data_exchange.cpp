// data_exchange.cpp: CDialog, CDataExchange, the DDX/DDV helpers.
#include "editor/framework/data_exchange.h"

#include "editor/framework/dialog_runner.h"
#include "editor/framework/number_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>

#include <limits>
#include <string_view>

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("DataExchange", text); }

// Shows the warning box before Fail runs, so the failing field gets the focus and the selection
// only after the message has been answered.
void FailWith(CDataExchange* dx, const QString& message)
{
    AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    dx->Fail();
}

// Records the edit as the exchange's last control, so a later Fail or DDV check focuses it; a
// missing control, or one that is not a QLineEdit, gives null and is not recorded.
QLineEdit* EditFor(CDataExchange* dx, int id)
{
    auto* edit = FindControlAs<QLineEdit>(dx->m_pDlgWnd, id);
    if (edit) dx->PrepareControl(edit);
    return edit;
}

}  // namespace

// Only a QLineEdit gets its text selected; any other prepared control only gets the focus, and
// with none prepared only the flag is set.
void CDataExchange::Fail()
{
    m_bFailed = true;
    if (auto* edit = qobject_cast<QLineEdit*>(m_pLastControl)) {
        edit->setFocus();
        edit->selectAll();
    } else if (m_pLastControl) {
        m_pLastControl->setFocus();
    }
}

CDialog::CDialog(QWidget* parent) : QDialog(parent) {}

// OnInitDialog runs only on the first DoModal of this object, so a second run shows the controls
// as the first run left them; the result comes from the current runner, which lets tests answer
// without a modal loop.
int CDialog::DoModal()
{
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
    return DialogRunner::Current().RunModal(*this);
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    // A fresh exchange per pass, so a failure never carries into the next UpdateData;
    // DoDataExchange calls the DDX and DDV helpers in order on it.
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return !dx.Failed();
}

void CDialog::OnOK()
{
    // A failed read or check leaves the dialog open with the focus on the bad field; the members
    // keep what was read before that field.
    if (!UpdateData(true)) return;
    QDialog::done(QDialog::Accepted);
}

// No exchange at all: Cancel leaves every member as it was.
void CDialog::OnCancel() { QDialog::done(QDialog::Rejected); }

// The id is matched as decimal text against the objectName, so id 1001 finds the child named
// "1001"; a null dialog gives null.
QWidget* FindControl(QWidget* dialog, int id)
{
    if (!dialog) return nullptr;
    return dialog->findChild<QWidget*>(QString::number(id));
}

void SetTextIfDifferent(QLineEdit* edit, const QString& text)
{
    if (edit && edit->text() != text) edit->setText(text);
}

// float's digits10 is 6, so 0.1f prints as "0.1", not the longer value it stores, and 10000000
// prints as "1e+07".
QString FormatFloat(float value)
{
    return QString::asprintf("%.*g", std::numeric_limits<float>::digits10, double(value));
}

// Note 2's parsers. The reader itself is Qt-free (number_text.h): it refuses NaN, the
// infinities and, for a float field, magnitudes beyond the largest float, all as not a number;
// QString::trimmed takes the Unicode blanks around the text first.
bool ParseDdxInt(const QString& text, int64_t& out)
{
    const QByteArray t = text.trimmed().toLatin1();
    return ParseDialogInteger(std::string_view(t.constData(), size_t(t.size())), out);
}

bool ParseDdxNumber(const QString& text, double& out)
{
    const QByteArray t = text.trimmed().toLatin1();
    return ParseDialogNumber(std::string_view(t.constData(), size_t(t.size())), out);
}

namespace {

bool ParseDdxFloat(const QString& text, float& out)
{
    const QByteArray t = text.trimmed().toLatin1();
    return ParseDialogFloat(std::string_view(t.constData(), size_t(t.size())), out);
}

}  // namespace

namespace {

// The integer fields differ only in their range and in the message a value outside it gets.
template <typename T>
void DdxInteger(CDataExchange* dx, int id, T& value, int64_t lo, int64_t hi, const QString& message)
{
    // Once a pass has failed, later fields are skipped, so the focus stays on the first bad field.
    if (dx->Failed()) return;
    QLineEdit* edit = EditFor(dx, id);
    // A missing control is skipped without failing, and the member is unchanged.
    if (!edit) return;
    if (!dx->m_bSaveAndValidate) {
        SetTextIfDifferent(edit, QString::number(value));
        return;
    }
    int64_t v = 0;
    // Parsed as 64 bits, then checked against [lo, hi]: for a byte, "300" parses but exceeds 255
    // and fails with the byte message, and "-1" fails for unsigned because lo is 0. The member is
    // assigned only on success, and the cast cannot change v because it lies inside T's range.
    if (!ParseDdxInt(edit->text(), v) || v < lo || v > hi) return FailWith(dx, message);
    value = T(v);
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    DdxInteger(dx, id, value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
               Tr("Please enter an integer."));
}

void DDX_Text(CDataExchange* dx, int id, unsigned& value)
{
    // The upper bound 4294967295 fits in the int64 that DdxInteger compares against.
    DdxInteger(dx, id, value, 0, std::numeric_limits<unsigned>::max(), Tr("Please enter a positive integer."));
}

void DDX_Text(CDataExchange* dx, int id, uint8_t& value)
{
    DdxInteger(dx, id, value, 0, 255, Tr("Please enter an integer between 0 and 255."));
}

// No range step here; magnitudes beyond the largest float are refused by ParseDdxFloat.
void DDX_Text(CDataExchange* dx, int id, float& value)
{
    if (dx->Failed()) return;
    QLineEdit* edit = EditFor(dx, id);
    if (!edit) return;
    if (!dx->m_bSaveAndValidate) {
        SetTextIfDifferent(edit, FormatFloat(value));
        return;
    }
    float v = 0;
    if (!ParseDdxFloat(edit->text(), v)) return FailWith(dx, Tr("Please enter a number."));
    value = v;
}

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    if (dx->Failed()) return;
    QLineEdit* edit = EditFor(dx, id);
    if (!edit) return;
    if (!dx->m_bSaveAndValidate) {
        // double's digits10 is 15, so double members show more digits than float ones.
        SetTextIfDifferent(edit, QString::asprintf("%.*g", std::numeric_limits<double>::digits10, value));
        return;
    }
    double v = 0;
    if (!ParseDdxNumber(edit->text(), v)) return FailWith(dx, Tr("Please enter a number."));
    value = v;
}

void DDX_Text(CDataExchange* dx, int id, QString& value)
{
    if (dx->Failed()) return;
    QLineEdit* edit = EditFor(dx, id);
    if (!edit) return;
    // Text cannot fail to read; limits on its length come from DDV_MaxChars.
    if (dx->m_bSaveAndValidate) value = edit->text();
    else SetTextIfDifferent(edit, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    if (dx->Failed()) return;
    auto* box = FindControlAs<QCheckBox>(dx->m_pDlgWnd, id);
    if (!box) return;
    dx->PrepareControl(box);
    if (dx->m_bSaveAndValidate) {
        // Checked reads as 1, PartiallyChecked as 2 and Unchecked as 0.
        value = box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0;
    } else {
        // Any value other than 1 or 2 (for example 5) writes Unchecked.
        box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    }
}

void DDX_Radio(CDataExchange* dx, int firstId, int& index)
{
    if (dx->Failed()) return;
    auto* first = FindControlAs<QRadioButton>(dx->m_pDlgWnd, firstId);
    if (!first) return;
    dx->PrepareControl(first);
    // The group: the button group of the first button, else the radio buttons with
    // consecutive ids from the first one.
    QList<QAbstractButton*> buttons;
    if (QButtonGroup* group = first->group()) {
        buttons = group->buttons();
    } else {
        // Walks ids upward from the first and stops at the first id without a radio button: with
        // buttons 200, 201 and 202 and none at 203, the group has three buttons.
        for (int id = firstId;; ++id) {
            auto* b = FindControlAs<QRadioButton>(dx->m_pDlgWnd, id);
            if (!b) break;
            buttons.append(b);
        }
    }
    if (dx->m_bSaveAndValidate) {
        // -1 when nothing is checked; if several are checked, the last one found wins.
        index = -1;
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) index = i;
    } else {
        for (int i = 0; i < buttons.size(); ++i) {
            // Auto-exclusivity is turned off while unchecking, because Qt keeps the checked button
            // of an auto-exclusive set checked; the saved flag is put back afterwards.
            const bool exclusive = buttons[i]->autoExclusive();
            if (i != index && buttons[i]->isChecked()) {
                buttons[i]->setAutoExclusive(false);
                buttons[i]->setChecked(false);
                buttons[i]->setAutoExclusive(exclusive);
            }
        }
        // An index outside the list, such as -1, leaves every button unchecked.
        if (index >= 0 && index < buttons.size()) buttons[index]->setChecked(true);
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    if (dx->Failed()) return;
    auto* combo = FindControlAs<QComboBox>(dx->m_pDlgWnd, id);
    if (!combo) return;
    dx->PrepareControl(combo);
    if (dx->m_bSaveAndValidate) index = combo->currentIndex();
    else combo->setCurrentIndex(index);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue)
{
    // DDV checks only act while saving and after a successful read; they prepare no control, so on
    // failure the focus goes to the field of the DDX call just before.
    if (!dx->m_bSaveAndValidate || dx->Failed()) return;
    if (value < minValue || value > maxValue)
        FailWith(dx, Tr("Please enter an integer between %1 and %2.").arg(minValue).arg(maxValue));
}

void DDV_MinMaxUInt(CDataExchange* dx, unsigned value, unsigned minValue, unsigned maxValue)
{
    if (!dx->m_bSaveAndValidate || dx->Failed()) return;
    if (value < minValue || value > maxValue)
        FailWith(dx, Tr("Please enter an integer between %1 and %2.").arg(minValue).arg(maxValue));
}

// The byte values widen to unsigned and share the integer-range message.
void DDV_MinMaxByte(CDataExchange* dx, uint8_t value, uint8_t minValue, uint8_t maxValue)
{
    DDV_MinMaxUInt(dx, value, minValue, maxValue);
}

void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue)
{
    if (!dx->m_bSaveAndValidate || dx->Failed()) return;
    // The bounds are shown by FormatFloat, so 0 and 1.5 read "between 0 and 1.5".
    if (!(value >= minValue && value <= maxValue))  // NaN is outside every range
        FailWith(dx, Tr("Please enter a number between %1 and %2.").arg(FormatFloat(minValue), FormatFloat(maxValue)));
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue)
{
    if (!dx->m_bSaveAndValidate || dx->Failed()) return;
    if (!(value >= minValue && value <= maxValue))
        FailWith(dx, Tr("Please enter a number between %1 and %2.")
                         .arg(QString::asprintf("%.*g", std::numeric_limits<double>::digits10, minValue),
                              QString::asprintf("%.*g", std::numeric_limits<double>::digits10, maxValue)));
}

void DDV_MaxChars(CDataExchange* dx, const QString& value, int maxChars)
{
    if (!dx->m_bSaveAndValidate || dx->Failed()) return;
    // size() counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts
    // as two.
    if (value.size() > maxChars) FailWith(dx, Tr("Please enter no more than %1 characters.").arg(maxChars));
}

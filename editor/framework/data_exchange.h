// data_exchange.h: dialogs with data exchange and validation.
//
//   CDialog         a QDialog run through the DialogRunner: OnInitDialog, DoDataExchange,
//                   UpdateData, OnOK / OnCancel
//   CDataExchange   the direction (to the controls or back into members) and the failure state
//   FindControl     a dialog's control by its design id (the control's objectName)
//   DDX_Text        QLineEdit <-> int, unsigned, byte, float, double, QString
//   DDX_Check       QCheckBox <-> int (0, 1, 2)
//   DDX_Radio       the first radio button of a group <-> index of the checked one (-1 none)
//   DDX_CBIndex     QComboBox <-> current index
//   DDV_MinMax*     range checks; DDV_MaxChars the length of a text
//   SetTextIfDifferent  writes an edit's text only when it changes
//
// Notes:
//  1. Reading a field that does not parse shows the standard message ("Please enter an
//     integer.", "Please enter a positive integer.", "Please enter an integer between 0 and
//     255.", "Please enter a number."), selects the field's text, gives it the focus and
//     marks the exchange failed; later exchanges of the same pass do nothing, and
//     UpdateData returns false, so the dialog stays open and its values are not used.
//  2. Integers parse as optional blanks, an optional sign, at least one digit and nothing
//     but blanks after; an int outside 32 bits fails as not a number. Numbers (float,
//     double) parse as the C library's strtod of the whole trimmed text.
//  3. Writing to a control: ints as "%d", unsigned and bytes as "%u", float as "%.*g" with 6
//     significant digits, double with 15; the text changes only when it differs, so a
//     change handler runs only for a real change (and runs again when the member written
//     back differs from what the user typed).
//  4. Range failures show "Please enter an integer between %1 and %2." or "Please enter a
//     number between %1 and %2." with the bounds in the same formats.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QLineEdit;
class QCheckBox;
class QComboBox;
class QRadioButton;

class CDataExchange {
public:
    CDataExchange(QWidget* dialog, bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    // Note 1: shows nothing itself; focuses and selects the last control.
    void Fail();
    bool Failed() const { return m_bFailed; }
    void PrepareControl(QWidget* control) { m_pLastControl = control; }
    QWidget* LastControl() const { return m_pLastControl; }

    QWidget* const m_pDlgWnd;
    const bool m_bSaveAndValidate;

private:
    bool m_bFailed = false;
    QWidget* m_pLastControl = nullptr;
};

class CDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDialog(QWidget* parent = nullptr);

    // OnInitDialog once, then the modal run through the DialogRunner.
    int DoModal();
    // True when every exchange of the pass succeeded.
    bool UpdateData(bool saveAndValidate = true);
    virtual void OnOK();
    virtual void OnCancel();

protected:
    // Fills the controls (UpdateData(false)); derived dialogs set icons and lists first.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange*) {}
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

private:
    bool m_bInitialized = false;
};

QWidget* FindControl(QWidget* dialog, int id);
template <typename T>
T* FindControlAs(QWidget* dialog, int id)
{
    return qobject_cast<T*>(FindControl(dialog, id));
}

void SetTextIfDifferent(QLineEdit* edit, const QString& text);
// Note 3: the text a float member shows.
QString FormatFloat(float value);

void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, unsigned& value);
void DDX_Text(CDataExchange* dx, int id, uint8_t& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, QString& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Radio(CDataExchange* dx, int firstId, int& index);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, unsigned value, unsigned minValue, unsigned maxValue);
void DDV_MinMaxByte(CDataExchange* dx, uint8_t value, uint8_t minValue, uint8_t maxValue);
void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue);
void DDV_MaxChars(CDataExchange* dx, const QString& value, int maxChars);

// The parsers of note 2 (exposed for tests and change handlers).
bool ParseDdxInt(const QString& text, int64_t& out);
bool ParseDdxNumber(const QString& text, double& out);

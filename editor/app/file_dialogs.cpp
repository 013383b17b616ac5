// file_dialogs.cpp: CFileDialog and PromptForImageFile (rules in file_dialogs.h).
#include "editor/app/file_dialogs.h"

#include "editor/app/document_types.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/file_names.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Qt's own texts, so that its translations name them as its dialog would.
QString Text(const char* text) { return QCoreApplication::translate("QFileDialog", text); }

// Returns everything before the last slash: "/home/u" gives "/home". A slash at position 0, or no
// slash at all, gives "/". FillLookIn's walk up to the root depends on this.
QString FolderPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return QStringLiteral("/");
    return path.left(slash);
}

// Goes through NativeFileName so that names which are not UTF-8 reach stat with their own bytes.
// stat follows links.
bool StatByBytes(const QString& path, struct stat& st) { return ::stat(NativeFileName(path).constData(), &st) == 0; }

// A missing path or a stat failure counts as not a folder.
bool IsFolder(const QString& path)
{
    struct stat st {};
    return StatByBytes(path, st) && S_ISDIR(st.st_mode);
}

// The wildcards between the last parentheses of a filter ("TIF files (*.tif *.tiff)").
std::vector<QRegularExpression> FilterPatterns(const QString& filter)
{
    // Only the last parentheses count. A filter without them is split as a whole on blanks and
    // semicolons. An empty filter yields no patterns, and Refill then lists every file.
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    const QString inner = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
    std::vector<QRegularExpression> patterns;
    for (const QString& p : inner.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts))
        patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(p),
                              QRegularExpression::CaseInsensitiveOption);
    return patterns;
}

// Items show the shown name as their text, while these roles keep the name's text form and whether
// it is a folder. Every lookup uses the roles, never the text.
constexpr int kNameRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;

}  // namespace

CFileDialog::CFileDialog(bool open, QWidget* parent) : QDialog(parent), m_open(open)
{
    m_lookIn = new QComboBox(this);
    m_lookIn->setObjectName(QStringLiteral("lookInCombo"));
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("toParentButton"));
    m_up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    m_up->setToolTip(Text("Parent Directory"));
    m_newFolder = new QToolButton(this);
    m_newFolder->setObjectName(QStringLiteral("newFolderButton"));
    m_newFolder->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    m_newFolder->setToolTip(Text("Create New Folder"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(Text("Look in:"), this));
    top->addWidget(m_lookIn, 1);
    top->addWidget(m_up);
    top->addWidget(m_newFolder);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listView"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("fileNameEdit"));
    m_types = new QComboBox(this);
    m_types->setObjectName(QStringLiteral("fileTypeCombo"));
    // "Supported files" names some forty patterns; neither it nor a deep folder widens the dialog.
    for (QComboBox* combo : {m_lookIn, m_types}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(24);
    }
    auto* fields = new QFormLayout;
    fields->addRow(Text("File &name:"), m_name);
    fields->addRow(Text("Files of type:"), m_types);
    auto* buttons = new QDialogButtonBox(
        (open ? QDialogButtonBox::Open : QDialogButtonBox::Save) | QDialogButtonBox::Cancel, this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    resize(560, 380);

    // This goes to the class's own accept, which may refuse and keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CFileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_up, &QToolButton::clicked, this, &CFileDialog::GoUp);
    connect(m_newFolder, &QToolButton::clicked, this, [this] { NewFolder(); });
    // activated fires only on a user's choice, not on FillLookIn's signal-blocked refill. Each
    // item's data is that folder's full path.
    connect(m_lookIn, &QComboBox::activated, this,
            [this](int index) { setDirectory(m_lookIn->itemData(index).toString()); });
    connect(m_types, &QComboBox::currentIndexChanged, this, [this] { Refill(); });
    connect(m_list, &QListWidget::itemActivated, this, &CFileDialog::OnItemActivated);
    connect(m_list, &QListWidget::currentItemChanged, this, &CFileDialog::OnCurrentItem);
    // itemChanged serves only the in-place renaming of a new folder. Refill blocks the list's
    // signals, so building items never reaches OnItemRenamed.
    connect(m_list, &QListWidget::itemChanged, this, &CFileDialog::OnItemRenamed);

    // Starts in the working folder. ConfigureImageFileDialog may move it afterwards.
    setDirectory(AbsoluteFileName(QStringLiteral(".")));
}

void CFileDialog::setNameFilters(const QStringList& filters)
{
    m_filters = filters;
    // Blocked so that adding the items does not refill once per index change. A single Refill
    // follows.
    const QSignalBlocker quiet(m_types);
    m_types->clear();
    m_types->addItems(filters);
    Refill();
}

void CFileDialog::selectNameFilter(const QString& filter)
{
    const int index = int(m_filters.indexOf(filter));
    // An unknown filter is ignored.
    if (index >= 0) m_types->setCurrentIndex(index);  // refills the list
}

// With no filters the index is -1, which gives an empty filter, and the list then shows every
// file.
QString CFileDialog::selectedNameFilter() const { return m_filters.value(m_types->currentIndex()); }

void CFileDialog::setDirectory(const QString& folder)
{
    // A relative folder is resolved against the current one, and cleanPath drops "." and ".."
    // parts. Clearing m_renaming means a rename begun in the old folder is ignored.
    m_folder = folder.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(Absolute(folder));
    m_renaming.clear();
    FillLookIn();
    Refill();
}

void CFileDialog::FillLookIn()
{
    const QSignalBlocker quiet(m_lookIn);
    m_lookIn->clear();
    // Lists the folder, then each ancestor up to "/": "/home/u/docs" gives four items with "/"
    // last. The item data holds the full path that activated moves to.
    for (QString f = m_folder;; f = FolderPart(f)) {
        m_lookIn->addItem(style()->standardIcon(QStyle::SP_DirIcon), ShownFileName(f), f);
        if (f == QLatin1String("/")) break;
    }
    m_lookIn->setCurrentIndex(0);
    m_up->setEnabled(m_folder != QLatin1String("/"));
}

void CFileDialog::Refill()
{
    // Blocking keeps clear() and the new items from firing currentItemChanged (which would change
    // the name field) or itemChanged. A folder that cannot be opened leaves the list empty without
    // a message.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    DIR* dir = ::opendir(NativeFileName(m_folder).constData());
    if (!dir) return;
    struct Entry {
        QString name, shown;
        bool folder;
    };
    std::vector<Entry> entries;
    const std::vector<QRegularExpression> patterns = FilterPatterns(selectedNameFilter());
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;  // hidden, and "." and ".."
        struct stat st {};
        // fstatat follows links, so a link to a folder is listed as a folder, and a link whose
        // target is gone fails here.
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0) continue;  // a link to nothing
        const QString name = FileNameFromNative(QByteArray(e->d_name));
        const QString shown = ShownFileName(name);
        const bool folder = S_ISDIR(st.st_mode);
        // Shown names are valid text, which the matcher needs; the patterns are plain ASCII.
        if (!folder && !patterns.empty() &&
            std::none_of(patterns.begin(), patterns.end(),
                         [&](const QRegularExpression& p) { return p.match(shown).hasMatch(); }))
            continue;
        entries.push_back({name, shown, folder});
    }
    ::closedir(dir);
    // Folders come first, then entries by shown name without regard to case. Ties such as "A.tif"
    // and "a.tif" are ordered by their bytes, giving "A.tif" first.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder) return a.folder;
        const int c = a.shown.compare(b.shown, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : NativeFileName(a.name) < NativeFileName(b.name);
    });
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const Entry& e : entries) {
        auto* item = new QListWidgetItem(e.folder ? folderIcon : fileIcon, e.shown, m_list);
        item->setData(kNameRole, e.name);
        item->setData(kFolderRole, e.folder);
    }
}

QStringList CFileDialog::ListedNames() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        // Returns names in the stored text form, not the shown form.
        names << item->data(kNameRole).toString() + (item->data(kFolderRole).toBool() ? QStringLiteral("/") : QString());
    }
    return names;
}

bool CFileDialog::ChooseListed(const QString& name)
{
    // Matches the stored name, not the shown text. setCurrentRow fires currentItemChanged, so
    // choosing a file also fills the name field.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(kNameRole).toString() == name) {
            m_list->setCurrentRow(i);
            return true;
        }
    return false;
}

void CFileDialog::OnCurrentItem(QListWidgetItem* item)
{
    // Choosing a folder, or having no current item, leaves the chosen name and the name field as
    // they were.
    if (!item || item->data(kFolderRole).toBool()) return;
    m_chosen = item->data(kNameRole).toString();
    m_name->setText(ShownFileName(m_chosen));
}

void CFileDialog::OnItemActivated(QListWidgetItem* item)
{
    if (!item) return;
    const QString name = item->data(kNameRole).toString();
    // A folder is entered. A file is chosen and then goes through accept, which can still refuse
    // it.
    if (item->data(kFolderRole).toBool()) {
        setDirectory(Absolute(name));
        return;
    }
    OnCurrentItem(item);
    accept();
}

void CFileDialog::GoUp()
{
    if (m_folder == QLatin1String("/")) return;
    // Going up from "/home/u" shows "/home" and highlights "u". OnCurrentItem ignores folders, so
    // the name field stays as it was.
    const QString from = FileNamePart(m_folder);
    setDirectory(FolderPart(m_folder));
    ChooseListed(from);  // the folder just left stays in view
}

QString CFileDialog::NewFolder()
{
    // Qt's name for it, numbered when taken.
    const QString base = Text("New Folder");
    QString name = base;
    QString path;
    // Tries "New Folder", then "New Folder 2", "New Folder 3" and so on while mkdir reports
    // EEXIST. Any other error, or running past 1000, shows a message and returns an empty path.
    for (int n = 2;; ++n) {
        path = Absolute(name);
        if (::mkdir(NativeFileName(path).constData(), 0777) == 0) break;
        if (errno != EEXIST || n > 1000) {
            DialogRunner::Current().MessageBox(this, windowTitle(),
                                               Text("Could not create folder.") + QLatin1Char('\n') +
                                                   QString::fromLocal8Bit(std::strerror(errno)),
                                               MB_OK | MB_ICONWARNING);
            return QString();
        }
        name = base + QLatin1Char(' ') + QString::number(n);
    }
    Refill();
    ChooseListed(name);
    if (QListWidgetItem* item = m_list->currentItem()) {
        // setFlags emits itemChanged. Blocking it keeps OnItemRenamed from reacting to the flag
        // change with a stale m_renaming.
        const QSignalBlocker quiet(m_list);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // This must be set before editing, because OnItemRenamed reacts only to the item stored
        // under this name.
        m_renaming = name;
        m_list->editItem(item);
    }
    return path;
}

// A new folder renamed in place: the typed text is its new name.
void CFileDialog::OnItemRenamed(QListWidgetItem* item)
{
    // Only the new folder's own item reacts. m_renaming is cleared before anything else, so each
    // new folder is renamed at most once.
    if (!item || m_renaming.isEmpty() || item->data(kNameRole).toString() != m_renaming) return;
    const QString wanted = item->text();
    const QString from = Absolute(m_renaming);
    m_renaming.clear();
    // An empty name, a name containing '/', or the unchanged shown name just refills, so the item
    // shows the folder's real name again.
    if (wanted.isEmpty() || wanted.contains(QLatin1Char('/')) || wanted == ShownFileName(item->data(kNameRole).toString())) {
        Refill();
        return;
    }
    const QString to = Absolute(wanted);
    struct stat st {};
    // An existing target is never overwritten. When the rename is refused or fails, the message is
    // shown and the folder keeps its name. ChooseListed then highlights any existing entry named
    // as typed.
    if (StatByBytes(to, st) || ::rename(NativeFileName(from).constData(), NativeFileName(to).constData()) != 0) {
        DialogRunner::Current().MessageBox(this, windowTitle(),
                                           Text("Could not create folder.") + QLatin1Char('\n') + ShownFileName(wanted),
                                           MB_OK | MB_ICONWARNING);
    }
    Refill();
    ChooseListed(wanted);
}

void CFileDialog::selectFile(const QString& name)
{
    QString file = name;
    // For a full path the folder is switched only when it differs, so the list is not rebuilt
    // needlessly. A bare name is kept as given and is not checked for existence.
    if (name.startsWith(QLatin1Char('/'))) {
        const QString folder = FolderPart(name);
        if (folder != m_folder) setDirectory(folder);
        file = FileNamePart(name);
    }
    m_chosen = file;
    m_name->setText(ShownFileName(file));
}

QString CFileDialog::TypedName() const
{
    const QString text = m_name->text();
    // Note 2: a chosen name left as shown is that name's bytes.
    return text == ShownFileName(m_chosen) ? m_chosen : text;
}

QString CFileDialog::Absolute(const QString& name) const
{
    if (name.startsWith(QLatin1Char('/'))) return name;
    // Avoids a double slash at the root: "/" and "a" give "/a".
    return m_folder.endsWith(QLatin1Char('/')) ? m_folder + name : m_folder + QLatin1Char('/') + name;
}

QStringList CFileDialog::selectedFiles() const
{
    const QString typed = TypedName();
    if (typed.isEmpty()) return {};
    QString path = QDir::cleanPath(Absolute(typed));
    // Note 4.
    if (!m_open && !m_suffix.isEmpty() && !FileNamePart(path).contains(QLatin1Char('.')) && !IsFolder(path))
        path += QLatin1Char('.') + m_suffix;
    return {path};
}

void CFileDialog::accept()
{
    const QString typed = TypedName();
    if (typed.isEmpty()) return;
    const QString path = QDir::cleanPath(Absolute(typed));
    // The folder test uses the name before any suffix, so typing a folder's name enters it even in
    // the save dialog.
    if (IsFolder(path)) {
        // Note 3: a folder's name is a way into it.
        setDirectory(path);
        m_chosen.clear();
        m_name->clear();
        return;
    }
    // This may differ from path by the added suffix, and the existence checks below use this
    // suffixed form.
    const QString file = selectedFiles().value(0);
    const QByteArray native = NativeFileName(file);
    struct stat st {};
    if (m_open) {
        // stat follows links, so in the open dialog a link to a file is accepted and a link to
        // nothing is not found.
        if (::stat(native.constData(), &st) != 0 || S_ISDIR(st.st_mode)) {
            DialogRunner::Current().MessageBox(
                this, windowTitle(),
                Text("%1\nFile not found.\nPlease verify the correct file name was given.").arg(ShownFileName(FileNamePart(file))),
                MB_OK | MB_ICONWARNING);
            return;
        }
    } else if (::lstat(native.constData(), &st) == 0) {
        // Note 4: asked by the name's own bytes.
        const int answer = DialogRunner::Current().MessageBox(
            this, windowTitle(),
            Text("%1 already exists.\nDo you want to replace it?").arg(ShownFileName(FileNamePart(file))),
            MB_YESNO | MB_ICONWARNING);
        if (answer != IDYES) return;
    }
    QDialog::accept();
}

void ConfigureImageFileDialog(CFileDialog& dlg, const QString& fileName, bool open, int initialType)
{
    dlg.setWindowTitle(open ? QCoreApplication::translate("FileDialogs", "Open image file")
                            : QCoreApplication::translate("FileDialogs", "Save image file"));
    const QStringList filters = BuildOpenSaveFilter(open);
    dlg.setNameFilters(filters);
    // Note 5.
    const int type = initialType == 0 ? 1 : initialType;
    // For example, opening with type 3 selects "JPG files (*.jpg *.jpeg)" at position 3 and sets
    // the default suffix "jpg".
    const int position = TypeToFilterIndex(type, open);
    dlg.selectNameFilter(filters.value(position < 0 ? 0 : position));
    dlg.setDefaultSuffix(DefaultExtensionFor(type));
    if (!fileName.isEmpty()) {
        // Note 7: the folder by its own bytes.
        const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
        // The folder keeps its trailing slash, so "/a.bmp" gives "/". A name without a slash
        // leaves the dialog in the working folder.
        if (slash >= 0) dlg.setDirectory(AbsoluteFileName(fileName.left(slash + 1)));
        dlg.selectFile(FileNamePart(fileName));
    }
}

bool PromptForImageFile(QString& fileName, bool open, int* formatId, QWidget* parent)
{
    CFileDialog dlg(open, parent);
    ConfigureImageFileDialog(dlg, fileName, open, formatId ? *formatId : 1);
    // When the dialog is cancelled, fileName and *formatId are left untouched.
    if (DialogRunner::Current().RunModal(dlg) != QDialog::Accepted) return false;
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty()) return false;
    fileName = files.first();
    if (formatId) {
        // Note 6: by position, never by text.
        const int position = int(dlg.nameFilters().indexOf(dlg.selectedNameFilter()));
        *formatId = FilterIndexToType(position, open);
    }
    return true;
}

// The safe writer: a file is written whole or not at all (disk full part-way, at the first
// byte, with just enough room), symbolic links are written through, what must not be replaced
// is refused, the direct write where the folder takes no new file, the replaced file's owner,
// group, ACL and extended attributes kept, reading back what was written, and a real full disk (a small tmpfs, when
// the tests run as root).
#include "kit/raster_image.h"
#include "kit/safe_file.h"
#include "tests/kit/small_tmpfs.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/safe-file-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (::mkdtemp(buf.data())) m_path = buf.data();
    }
    ~TempFolder() { std::system(("chmod -R u+rwx '" + m_path + "' && rm -rf '" + m_path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string ReadAll(const std::string& path)
{
    std::string data;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
        std::fclose(f);
    }
    return data;
}

void WriteAll(const std::string& path, const std::string& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

std::string Payload(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char('a' + (i * 7 + i / 251) % 26);
    return s;
}

struct WriteFault {
    explicit WriteFault(int64_t bytes) { SetSafeFileWriteFault(bytes); }
    ~WriteFault() { SetSafeFileWriteFault(-1); }
};

TEST(SafeFile, WritesWholeOrNothing)
{
    const std::string old = "the older file, which must survive";
    struct Row {
        const char* what;
        size_t size;
        int64_t fault;  // -1: none
        bool written;
    } rows[] = {
        {"a small file", 100, -1, true},
        {"a file of several blocks", 300000, -1, true},
        {"an empty file", 0, -1, true},
        {"disk full at the first byte", 100, 0, false},
        {"disk full inside the first block", 100, 50, false},
        {"disk full after several blocks", 300000, 200000, false},
        {"one byte short", 300000, 299999, false},
        {"just enough room", 300000, 300000, true},
    };
    for (const Row& r : rows) {
        TempFolder dir;
        const std::string target = dir / "page.bin";
        WriteAll(target, old);
        ::chmod(target.c_str(), 0640);
        const std::string payload = Payload(r.size);
        std::string error;
        bool ok;
        {
            WriteFault fault(r.fault);
            ok = WriteFileSafely(target.c_str(), payload.data(), payload.size(), &error);
        }
        EXPECT_EQ(ok, r.written) << r.what;
        EXPECT_EQ(ReadAll(target), r.written ? payload : old) << r.what;
        if (!r.written) {
            EXPECT_EQ(error, "Cannot write " + target + ": No space left on device") << r.what;
        }
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << r.what << ": the mode of the file it replaces";
        EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"page.bin"}) << r.what << ": no temporary file left";
    }

    // A new file takes what the umask leaves of rw-rw-rw-.
    TempFolder dir;
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(WriteFileSafely((dir / "new.bin").c_str(), "x", 1));
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(SafeFile, FailedEncoderOrCancelLeavesTheTarget)
{
    TempFolder dir;
    const std::string target = dir / "out.tif";
    WriteAll(target, "old");
    RasterImage img(40, 30, 24);
    img.SetFormatOptions(4, kFormatTif);  // G4 on a 24-bit image: the encoder refuses part-way
    EXPECT_FALSE(img.SaveToFile(target.c_str(), kFormatTif));
    EXPECT_STREQ(img.LastErrorText(), "TIFF: CCITT compression needs a 1-bit image");
    {
        SafeFileWriter w;
        ASSERT_TRUE(w.Open(target.c_str()));
        const std::string payload = Payload(200000);
        ASSERT_TRUE(w.WriteAll(payload.data(), payload.size()));
    }  // destroyed without Commit
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.tif"});

    // The kit's save names the reason of a full disk.
    img.SetFormatOptions(0, kFormatTif);
    {
        WriteFault fault(1000);
        EXPECT_FALSE(img.SaveToFile(target.c_str(), kFormatBmp));
    }
    EXPECT_EQ(std::string(img.LastErrorText()), "Cannot write " + target + ": No space left on device");
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.tif"});
}

TEST(SafeFile, WritesThroughSymbolicLinks)
{
    struct Row {
        const char* what;
        const char* link;    // link name in "links/"
        const char* points;  // what the link holds
        const char* file;    // the file finally written, relative to the folder
        const char* chain;   // a second link the first points to, or nullptr
        const char* chainPoints;
    } rows[] = {
        {"absolute link", "a.png", "@/files/a.png", "files/a.png", nullptr, nullptr},
        {"relative link", "b.png", "../files/b.png", "files/b.png", nullptr, nullptr},
        {"link to a link", "c.png", "c2.png", "files/c.png", "c2.png", "../files/c.png"},
        {"link whose file is missing", "d.png", "../files/new.png", "files/new.png", nullptr, nullptr},
    };
    for (const Row& r : rows) {
        TempFolder dir;
        ::mkdir((dir / "links").c_str(), 0755);
        ::mkdir((dir / "files").c_str(), 0755);
        const std::string file = dir / r.file;
        const bool existed = std::string(r.what) != "link whose file is missing";
        if (existed) WriteAll(file, "old");
        auto resolve = [&](const char* p) { return p[0] == '@' ? dir.Path() + (p + 1) : std::string(p); };
        const std::string link = dir / (std::string("links/") + r.link);
        ASSERT_EQ(::symlink(resolve(r.points).c_str(), link.c_str()), 0) << r.what;
        if (r.chain) {
            ASSERT_EQ(::symlink(resolve(r.chainPoints).c_str(), (dir / (std::string("links/") + r.chain)).c_str()), 0);
        }

        ASSERT_TRUE(WriteFileSafely(link.c_str(), "new", 3)) << r.what;
        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << r.what << ": the link stays a link";
        char back[512] = {};
        ASSERT_GT(::readlink(link.c_str(), back, sizeof back - 1), 0);
        EXPECT_EQ(std::string(back), resolve(r.points)) << r.what;
        EXPECT_EQ(ReadAll(file), "new") << r.what << ": the file it names is replaced";
        std::vector<std::string> files = {std::string(r.file).substr(6)};
        EXPECT_EQ(Entries(dir / "files"), files) << r.what << ": no temporary file left";
    }
}

TEST(SafeFile, RefusesWhatItMustNotReplace)
{
    TempFolder dir;
    ::mkdir((dir / "folder.png").c_str(), 0755);
    WriteAll(dir / "readonly.png", "keep");
    ::chmod((dir / "readonly.png").c_str(), 0444);
    struct Row {
        const char* what;
        std::string path;
        const char* reason;
        bool asRootToo;  // permission bits do not stop root
    } rows[] = {
        {"a folder", dir / "folder.png", "Is a directory", true},
        {"a device", "/dev/null", "not a regular file", true},
        {"a missing folder", dir / "missing/out.png", "No such file or directory", true},
        {"a read-only file", dir / "readonly.png", "Permission denied", true},
        {"a name longer than the system allows", dir / std::string(300, 'n'), "File name too long", true},
    };
    for (const Row& r : rows) {
        if (!r.asRootToo && ::geteuid() == 0) continue;
        std::string error;
        EXPECT_FALSE(WriteFileSafely(r.path.c_str(), "new", 3, &error)) << r.what;
        EXPECT_NE(error.find(r.reason), std::string::npos) << r.what << ": " << error;
    }
    EXPECT_EQ(ReadAll(dir / "readonly.png"), "keep");
    struct stat st {};
    EXPECT_TRUE(::stat((dir / "folder.png").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"folder.png", "readonly.png"}));
}

// Runs body as a user that the permission bits stop: a child process as nobody when the tests
// run as root, the test itself otherwise. The body's result is its exit code (0: passed).
int AsUserThePermissionsStop(const std::function<int()>& body)
{
    if (::geteuid() != 0) return body();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(SafeFile, WritesInPlaceWhereTheFolderTakesNoNewFile)
{
    TempFolder dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string locked = dir / "locked";
    ::mkdir(locked.c_str(), 0755);
    const std::string target = locked + "/page.tif";
    WriteAll(target, "the older page");
    ::chmod(target.c_str(), 0666);
    ::chmod(locked.c_str(), 0555);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    const std::string payload = Payload(150000);

    const int result = AsUserThePermissionsStop([&] {
        // A new file cannot be made there at all.
        if (WriteFileSafely((locked + "/other.bin").c_str(), "x", 1)) return 1;
        // An encoder that gives up changes nothing.
        RasterImage img(40, 30, 24);
        img.SetFormatOptions(4, kFormatTif);
        if (img.SaveToFile(target.c_str(), kFormatTif)) return 2;
        if (ReadAll(target) != "the older page") return 3;
        // A whole file replaces the contents of the target itself.
        SafeFileWriter w;
        if (!w.Open(target.c_str()) || !w.WritesInPlace()) return 4;
        if (!w.WriteAll(payload.data(), payload.size()) || !w.Commit()) return 5;
        return 0;
    });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadAll(target), payload);
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
    EXPECT_EQ(Entries(locked), std::vector<std::string>{"page.tif"}) << "nothing else was created";

    // A picture saved in place reads back whole (libtiff reads what it writes).
    const int saved = AsUserThePermissionsStop([&] {
        RasterImage img(33, 21, 24);
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 33; ++x) img.SetPixelColorAt(x, y, MakeRgbQuad(uint8_t(x * 7), uint8_t(y * 11), 5));
        return img.SaveToFile(target.c_str(), kFormatTif) ? 0 : 1;
    });
    ASSERT_EQ(saved, 0);
    RasterImage back(target.c_str(), kFormatTif);
    ASSERT_TRUE(back.HasImage()) << back.LastErrorText();
    EXPECT_EQ(back.Width(), 33);
    EXPECT_EQ(back.PixelColorAt(32, 20).rgbRed, uint8_t(32 * 7));
}

// Root saving over a user's file leaves it that user's, set-group-id bit included (a change
// of owner would clear it).
TEST(SafeFile, KeepsTheOwnerAndGroupOfTheFileItReplaces)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    TempFolder dir;
    ::chmod(dir.Path().c_str(), 0777);
    const std::string target = dir / "page.bin";
    WriteAll(target, "old");
    ASSERT_EQ(::chown(target.c_str(), 12345, 23456), 0);
    ASSERT_EQ(::chmod(target.c_str(), 02640), 0);
    ASSERT_TRUE(WriteFileSafely(target.c_str(), "new", 3));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
    EXPECT_EQ(st.st_mode & 07777, 02640u);

    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"page.bin"});
}

// Sets an ACL given in setfacl's long form ("u::rw-,u:daemon:rw-,g::r--,m::rw-,o::---").
bool SetAcl(const std::string& path, acl_type_t type, const char* text)
{
    acl_t acl = ::acl_from_text(text);
    if (!acl) return false;
    const bool ok = ::acl_set_file(path.c_str(), type, acl) == 0;
    const int error = errno;
    ::acl_free(acl);
    errno = error;
    return ok;
}

// An extended attribute's value; "" when the file has none of that name.
std::string Attribute(const std::string& path, const char* name)
{
    char value[1024];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n > 0 ? std::string(value, size_t(n)) : std::string();
}

// Runs body in a child process as uid:gid with the supplementary groups given (root only); the
// body's result is its exit code (0: passed).
int AsUser(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// Where a new file renamed over the old one would be refused or would change what the file is
// (its owner and group, its other names), the file is written in place and keeps all of that;
// where it would not, it is replaced as usual.
TEST(SafeFile, WritesInPlaceWhereANewFileCannotTakeItsPlace)
{
    if (::geteuid() != 0) GTEST_SKIP() << "the owners below need root to set up";
    constexpr uid_t kOther = 12345, kNobody = 65534;
    constexpr gid_t kShared = 100, kNogroup = 65534;
    struct Row {
        const char* what;
        mode_t folderMode;
        gid_t folderGroup;
        uid_t fileOwner;
        gid_t fileGroup;
        mode_t fileMode;
        bool secondLink;
        uid_t saver;  // 0: root itself
        std::vector<gid_t> saverGroups;
        bool inPlace;
        const char* acl = nullptr;            // the file's access ACL, in setfacl's long form
        const char* folderDefaultAcl = nullptr;
        const char* attribute = nullptr;      // an extended attribute the file carries, "name=value"
        uid_t stillWrites = 0;                // a user the file's ACL lets write, before and after
    } rows[] = {
        {"another user's file in a sticky folder", 01777, 0, kOther, kOther, 0666, false, kNobody, {}, true},
        {"a shared file saved by a member of its group", 0775, kShared, 0, kShared, 0664, false, kNobody, {kShared}, true},
        {"a file with a second hard link", 0755, 0, kOther, kOther, 0640, true, 0, {}, true},
        {"one's own file in a sticky folder", 01777, 0, kNobody, kNogroup, 0644, false, kNobody, {}, false},
        {"one's own file in a shared folder, group kept", 0775, kShared, kNobody, kShared, 0664, false, kNobody, {kShared}, false},
        {"root over another user's file", 0755, 0, kOther, kOther, 0600, false, 0, {}, false},
        {"root over a file whose ACL lets another user write", 0755, 0, kOther, kOther, 0660, false, 0, {}, false,
         "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---", nullptr, nullptr, kNobody},
        {"one's own file with a colleague's ACL entry, mask narrower than the entry", 01777, 0, kNobody, kNogroup,
         0640, false, kNobody, {}, false, "u::rw-,u:daemon:rw-,g::r--,m::r--,o::---"},
        {"a file with a user attribute", 0755, 0, kOther, kOther, 0644, false, 0, {}, false, nullptr,
         nullptr, "user.xdg.comment=scanned at the desk"},
        {"a file with a trusted attribute", 0755, 0, kOther, kOther, 0644, false, 0, {}, false, nullptr, nullptr,
         "trusted.origin=desk"},
        {"a plain file in a folder whose default ACL it never took", 0755, 0, kOther, kOther, 0640, false, 0, {}, false,
         nullptr, "u::rwx,u:daemon:rwx,g::r-x,m::rwx,o::r-x"},
    };
    for (const Row& r : rows) {
        TempFolder dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string folder = dir / "shared";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(::chown(folder.c_str(), 0, r.folderGroup), 0);
        ASSERT_EQ(::chmod(folder.c_str(), r.folderMode), 0);
        const std::string target = folder + "/page.bin";
        WriteAll(target, "the older contents");
        ASSERT_EQ(::chown(target.c_str(), r.fileOwner, r.fileGroup), 0);
        ASSERT_EQ(::chmod(target.c_str(), r.fileMode), 0);
        if (r.secondLink) {
            ASSERT_EQ(::link(target.c_str(), (folder + "/other-name.bin").c_str()), 0);
        }
        // A file system without ACLs or extended attributes has nothing to keep.
        if (r.acl && !SetAcl(target, ACL_TYPE_ACCESS, r.acl)) {
            std::printf("skipped \"%s\": %s\n", r.what, std::strerror(errno));
            continue;
        }
        if (r.folderDefaultAcl && !SetAcl(folder, ACL_TYPE_DEFAULT, r.folderDefaultAcl)) {
            std::printf("skipped \"%s\": %s\n", r.what, std::strerror(errno));
            continue;
        }
        std::string attributeName, attributeValue;
        if (r.attribute) {
            const std::string a = r.attribute;
            attributeName = a.substr(0, a.find('='));
            attributeValue = a.substr(a.find('=') + 1);
            if (::setxattr(target.c_str(), attributeName.c_str(), attributeValue.data(), attributeValue.size(), 0) != 0) {
                std::printf("skipped \"%s\": %s\n", r.what, std::strerror(errno));
                continue;
            }
        }
        const auto canWrite = [&](uid_t user) {
            return AsUser(user, kNogroup, {}, [&] {
                const int fd = ::open(target.c_str(), O_WRONLY);
                if (fd >= 0) ::close(fd);
                return fd >= 0 ? 0 : 1;
            });
        };
        if (r.stillWrites != 0) {
            ASSERT_EQ(canWrite(r.stillWrites), 0) << r.what << ": the ACL lets that user write before the save";
        }
        const std::string aclBefore = Attribute(target, "system.posix_acl_access");
        const std::vector<std::string> entries = Entries(folder);
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);

        const std::string payload = Payload(120000);
        const auto save = [&] { return WriteFileSafely(target.c_str(), payload.data(), payload.size()) ? 0 : 1; };
        const int result = r.saver == 0 ? save() : AsUser(r.saver, kNogroup, r.saverGroups, save);
        EXPECT_EQ(result, 0) << r.what << ": saved";
        EXPECT_EQ(ReadAll(target), payload) << r.what;
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, r.inPlace) << r.what << ": written in place or replaced";
        EXPECT_EQ(after.st_uid, r.fileOwner) << r.what;
        EXPECT_EQ(after.st_gid, r.fileGroup) << r.what;
        EXPECT_EQ(after.st_mode & 07777, r.fileMode) << r.what;
        if (r.secondLink) {
            EXPECT_EQ(ReadAll(folder + "/other-name.bin"), payload) << r.what << ": the other name too";
        }
        // The ACL as the kernel keeps it, entry for entry (none at all for a plain file).
        EXPECT_EQ(Attribute(target, "system.posix_acl_access"), aclBefore) << r.what << ": the ACL";
        if (r.attribute) {
            EXPECT_EQ(Attribute(target, attributeName.c_str()), attributeValue) << r.what << ": " << attributeName;
        }
        if (r.stillWrites != 0) {
            EXPECT_EQ(canWrite(r.stillWrites), 0) << r.what << ": the ACL still lets that user write";
        }
        EXPECT_EQ(Entries(folder), entries) << r.what << ": no temporary file left";
    }
}

// A write in place that fails before a byte changed leaves the file and says only why; one that
// fails part-way cannot be undone and says that the file may be damaged.
TEST(SafeFile, AFailedWriteInPlaceSaysWhetherTheFileMayBeDamaged)
{
    struct Row {
        const char* what;
        int64_t fault;
        bool damaged;
    } rows[] = {
        {"full before the first byte", 0, false},
        {"full part-way", 70000, true},
    };
    for (const Row& r : rows) {
        TempFolder dir;
        const std::string target = dir / "page.bin";
        const std::string old = Payload(100000);
        WriteAll(target, old);
        ASSERT_EQ(::link(target.c_str(), (dir / "second.bin").c_str()), 0);
        SafeFileWriter w;
        ASSERT_TRUE(w.Open(target.c_str())) << r.what;
        ASSERT_TRUE(w.WritesInPlace()) << r.what;
        const std::string payload(150000, 'n');
        ASSERT_TRUE(w.WriteAll(payload.data(), payload.size())) << r.what;
        bool ok;
        {
            WriteFault full(r.fault);
            ok = w.Commit();
        }
        EXPECT_FALSE(ok) << r.what;
        const std::string plain = "Cannot write " + target + ": No space left on device";
        EXPECT_EQ(w.ErrorText(), r.damaged ? plain + " (the file was being written in place and may be damaged)" : plain)
            << r.what;
        if (!r.damaged) {
            EXPECT_EQ(ReadAll(target), old) << r.what;
        }
        EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"page.bin", "second.bin"})) << r.what;
    }
}

TEST(SafeFile, ReadsBackWhatItWrote)
{
    TempFolder dir;
    SafeFileWriter w;
    ASSERT_TRUE(w.Open((dir / "patched.bin").c_str()));
    const std::string payload = Payload(100000);
    ASSERT_TRUE(w.WriteAll(payload.data(), payload.size()));
    // Patch a header after the fact, as the TIFF and BMP writers do.
    ASSERT_TRUE(w.Seek(10, SEEK_SET));
    ASSERT_TRUE(w.WriteAll("XY", 2));
    ASSERT_TRUE(w.Seek(-4, SEEK_END));
    char tail[8] = {};
    EXPECT_EQ(w.Read(tail, sizeof tail), 4u);
    EXPECT_EQ(std::string(tail, 4), payload.substr(payload.size() - 4));
    ASSERT_TRUE(w.Seek(8, SEEK_SET));
    char head[4] = {};
    ASSERT_EQ(w.Read(head, 4), 4u);
    EXPECT_EQ(std::string(head, 4), payload.substr(8, 2) + "XY");
    EXPECT_EQ(w.Size(), int64_t(payload.size()));
    ASSERT_TRUE(w.Commit());
    std::string expected = payload;
    expected.replace(10, 2, "XY");
    EXPECT_EQ(ReadAll(dir / "patched.bin"), expected);
}

TEST(SafeFile, RealFullDiskKeepsTheOlderFile)
{
    SmallTmpfs disk(512 * 1024);
    if (!disk.Ok()) GTEST_SKIP() << disk.Why();
    const std::string target = disk / "scan.bmp";
    RasterImage small(10, 10, 24);
    ASSERT_TRUE(small.SaveToFile(target.c_str(), kFormatBmp));
    const std::string old = ReadAll(target);
    ASSERT_TRUE(disk.LeaveFree(64 * 1024));
    RasterImage big(300, 300, 24);  // 270 000 bytes as BMP
    EXPECT_FALSE(big.SaveToFile(target.c_str(), kFormatBmp));
    EXPECT_EQ(std::string(big.LastErrorText()), "Cannot write " + target + ": No space left on device");
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(Entries(disk.Path()), (std::vector<std::string>{"filler.bin", "scan.bmp"}));
}

}  // namespace

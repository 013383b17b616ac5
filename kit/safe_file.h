// safe_file.h: the one way the suite writes a file: whole, or not at all.
//
//   SafeFileWriter          a RasterStream that collects a file beside its target and puts it
//                           in the target's place only when Commit is called
//   WriteFileSafely         a whole buffer written through SafeFileWriter
//   SetSafeFileWriteFault   for tests: every writer's writes fail with ENOSPC after n bytes
//
// Every file the programs write (pictures, PDF documents, kernel and palette files, the
// profile, the sample files) goes through here, so a full disk, a failing encoder or a crash
// part-way never leaves a damaged file where a good one was.
//
// Rules:
//  1. The target is the file the path names once symbolic links are followed (also a link to
//     a link); that file is replaced and the links stay links. A link whose file is missing
//     gets that file. A target that exists but is not a regular file (a folder, a device), that
//     has no write permission bit at all (a read-only file, refused to root too), or that this
//     process may not write, is refused: nothing is written.
//  2. The bytes go to a new temporary file ".<name>.XXXXXX" in the target's folder (the name
//     cut short where it would be too long), with the permission bits of the file it replaces
//     (a new file: rw-rw-rw- less the process's umask), that file's owner and group, its
//     access ACL and the extended attributes this process may read (user, trusted, security).
//  3. Every write, seek, flush, fsync and close is checked. The first failure is kept with its
//     reason; the stream then takes nothing more and Commit fails.
//  4. Commit: write out, fsync, close, rename over the target, fsync the folder. Only a file
//     that was written completely is ever renamed.
//  5. Direct write: where a new file cannot take the old one's place unnoticed, the bytes are
//     collected in memory and Commit writes them into the target itself. That is so when the
//     folder refuses a new file (no write permission), when a sticky folder (+t) lets this
//     process write the target but not rename over it (another user's file), when the new file
//     could not be given the old one's owner and group (a shared file saved by a member of its
//     group) or its ACL and extended attributes, and when the target has other hard links
//     (they keep naming the same file). Space is reserved first (a full disk is found before a
//     byte changes), then the bytes are written from the start, the file is cut to their
//     length and fsynced; the file keeps its owner, group, mode, ACL, extended attributes and
//     links. A failure before Commit (the encoder giving up, Cancel)
//     leaves the target as it was; a failure while the target is being overwritten cannot be
//     undone, and its reason says so: "... (the file was being written in place and may be
//     damaged)".
//  6. Without a successful Commit (Cancel, the destructor, any failure) the temporary file is
//     removed: the target is byte for byte what it was, and no stray file is left.
//  7. ErrorText after a failure: "Cannot create <path>: <reason>", "Cannot write <path>:
//     <reason>" or "Cannot replace <path>: <reason>", with the path as the caller gave it.
//
// One writer per file and thread; writers on different files may run at the same time.
#pragma once

#include "kit/raster_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SafeFileWriter : public RasterStream {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter() override;  // Cancel
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Prepares the output for path (rules 1, 2 and 5). False, with ErrorText, when nothing can
    // be written there; the file system is then unchanged.
    bool Open(const char* path);
    // Rule 4 (rule 5 in direct write). False with ErrorText; the temporary file is gone either way.
    bool Commit();
    // Drops what was written; the target stays as it was (rule 6).
    void Cancel();

    bool IsOpen() const { return m_state == State::Temp || m_state == State::Direct; }
    // True when the output is collected in memory for a direct write (rule 5).
    bool WritesInPlace() const { return m_state == State::Direct; }
    const std::string& ErrorText() const { return m_error; }
    // The reason alone ("No space left on device").
    const std::string& ErrorReason() const { return m_errorReason; }
    // The same text naming the file otherwise (a short name where the whole path is too long).
    std::string ErrorTextNaming(const std::string& name) const;
    // The file that Commit replaces, links followed.
    const std::string& TargetPath() const { return m_target; }

    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* buffer, size_t size) override;
    bool Seek(int64_t offset, int whence) override;
    int64_t Tell() const override { return m_pos; }
    int64_t Size() const override { return m_size; }
    bool Flush() override;
    bool WriteFailed() const override { return m_failed; }

private:
    enum class State { Closed, Temp, Direct };

    bool WriteAt(const uint8_t* data, size_t size, int64_t at);
    bool FlushBuffer();
    bool Fail(const char* what, int error);
    bool Fail(const char* what, const std::string& reason);
    bool CommitTemp();
    bool CommitDirect();
    bool OpenDirect();
    void CloseFiles();

    State m_state = State::Closed;
    std::string m_path;    // as the caller gave it, for the texts
    std::string m_target;  // links followed
    std::string m_folder;
    std::string m_tempPath;
    int m_fd = -1;         // the temporary file, or the target in direct write
    bool m_failed = false;
    std::string m_error;
    std::string m_errorAction;  // "Cannot write"
    std::string m_errorReason;  // after the path
    int64_t m_pos = 0;
    int64_t m_size = 0;
    int64_t m_physical = 0;  // bytes handed to the system, for the test fault
    // Temporary file: bytes not yet written, starting at file offset m_bufferAt.
    // Direct write: the whole file.
    std::vector<uint8_t> m_buffer;
    int64_t m_bufferAt = 0;
};

// Writes size bytes as the whole file path (rules above). False with the reason in *error.
bool WriteFileSafely(const char* path, const void* data, size_t size, std::string* error = nullptr);

// Tests only: from now on each writer's writes fail with ENOSPC once it has handed n bytes to
// the system (n < 0: no fault), as a disk that fills up part-way through a file would.
void SetSafeFileWriteFault(int64_t bytes);

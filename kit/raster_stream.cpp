// raster_stream.cpp: file and memory streams of the kit.
#include "kit/raster_stream.h"

#include "kit/huge_pages.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

// ---- RasterFileStream ----------------------------------------------------------------

RasterFileStream::RasterFileStream(FILE* file, bool owns) : m_file(file), m_owns(owns) {}

// Moving hands over the handle and its ownership; the source is left with no file and not owning,
// so its destructor closes nothing.
RasterFileStream::RasterFileStream(RasterFileStream&& other) noexcept
    : m_file(other.m_file), m_owns(other.m_owns), m_writeFailed(other.m_writeFailed)
{
    other.m_file = nullptr;
    other.m_owns = false;
}

// The destructor drops Close's result, so a caller who must know whether the writes and the close
// succeeded should call Close first.
RasterFileStream::~RasterFileStream()
{
    Close();
}

// A null path or mode, or a failed fopen, still yields a stream, just one with no file: reads
// return 0, Tell and Size return -1, Seek and Flush return false, and writes return 0 and mark the
// stream failed.
RasterFileStream RasterFileStream::Open(const char* path, const char* mode)
{
    FILE* f = (path && mode) ? std::fopen(path, mode) : nullptr;
    return RasterFileStream(f, true);
}

bool RasterFileStream::Close()
{
    // False if any earlier write fell short, if closing an owned file fails, or if flushing a
    // borrowed one fails. A borrowed file is only flushed and stays open for its owner.
    bool ok = !m_writeFailed;
    if (m_file && m_owns) {
        if (std::fclose(m_file) != 0) ok = false;
    } else if (m_file) {
        if (std::fflush(m_file) != 0) ok = false;
    }
    m_file = nullptr;
    m_owns = false;
    return ok;
}

size_t RasterFileStream::Read(void* buffer, size_t size)
{
    if (!m_file || size == 0) return 0;
    return std::fread(buffer, 1, size, m_file);
}

size_t RasterFileStream::Write(const void* buffer, size_t size)
{
    if (!m_file) {
        m_writeFailed = true;
        return 0;
    }
    // An empty write returns 0 without marking the stream failed.
    if (size == 0) return 0;
    const size_t n = std::fwrite(buffer, 1, size, m_file);
    if (n != size) m_writeFailed = true;
    return n;
}

bool RasterFileStream::Seek(int64_t offset, int whence)
{
    if (!m_file) return false;
    return fseeko(m_file, off_t(offset), whence) == 0;
}

int64_t RasterFileStream::Tell() const
{
    if (!m_file) return -1;
    return int64_t(ftello(m_file));
}

// Size seeks to the end and back to the saved position. It changes the stream position in passing,
// even though the method is const.
int64_t RasterFileStream::Size() const
{
    if (!m_file) return -1;
    const off_t here = ftello(m_file);
    if (here < 0 || fseeko(m_file, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(m_file);
    fseeko(m_file, here, SEEK_SET);
    return int64_t(end);
}

bool RasterFileStream::Flush()
{
    if (!m_file) return false;
    // A failed flush sets the same sticky flag as a short write, so later Flush and Close calls
    // also report failure.
    if (std::fflush(m_file) != 0) m_writeFailed = true;
    return !m_writeFailed;
}

// ---- RasterMemoryFile ----------------------------------------------------------------

void RasterMemoryFile::Open(const uint8_t* buffer, size_t size)
{
    // Only the caller's pointer is kept, so the buffer must outlive reading. A null buffer gives
    // length 0.
    m_own.clear();
    m_external = buffer;
    m_externalSize = buffer ? size : 0;
    m_pos = 0;
    m_writeFailed = false;
}

void RasterMemoryFile::OpenEmpty(size_t expected)
{
    m_external = nullptr;
    m_externalSize = 0;
    m_own.clear();
    m_pos = 0;
    m_writeFailed = false;
    // Reserving happens only when it would grow the block. Running out of memory is swallowed, so
    // opening itself cannot fail.
    if (expected > m_own.capacity()) {
        try {
            m_own.reserve(expected);
            kitmem::AdviseHugePages(m_own.data(), m_own.capacity());
        } catch (const std::bad_alloc&) {
            // Grown as the bytes come instead.
        }
    }
}

void RasterMemoryFile::Close()
{
    m_external = nullptr;
    m_externalSize = 0;
    m_own.clear();
    // shrink_to_fit returns the owned block to the allocator. The write-failure flag is kept until
    // the next Open.
    m_own.shrink_to_fit();
    m_pos = 0;
}

size_t RasterMemoryFile::Read(void* buffer, size_t size)
{
    const size_t length = Length();
    // A position left past the end by a seek reads nothing.
    if (m_pos >= length || size == 0) return 0;
    const size_t n = std::min(size, length - m_pos);
    std::memcpy(buffer, Data() + m_pos, n);
    m_pos += n;
    return n;
}

size_t RasterMemoryFile::Write(const void* buffer, size_t size)
{
    if (m_external) {  // a caller's buffer is read-only
        m_writeFailed = true;
        return 0;
    }
    if (size == 0) return 0;
    // Guards m_pos + size against wrapping around size_t.
    if (m_pos > std::numeric_limits<size_t>::max() - size) {
        m_writeFailed = true;
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    try {
        // With 10 bytes held, writing 5 at position 14 first pads to 14 with zeros. Then over = 0
        // and all 5 bytes are appended, giving 19. Writing 5 at position 8 overwrites bytes 8 and
        // 9 and appends 3, giving 13.
        if (m_pos > m_own.size()) m_own.resize(m_pos);  // a gap left by a seek past the end: zeros
        // What overlaps the data already there is copied over it; the rest is appended, so new
        // bytes are written once (no zero-filling first) and the buffer grows geometrically.
        const size_t over = std::min(size, m_own.size() - m_pos);
        if (m_pos + size > m_own.capacity()) {
            // Capacity at least doubles, so many small writes cost amortised constant copying per
            // byte.
            m_own.reserve(std::max(m_pos + size, m_own.capacity() * 2));
            // The new block is touched for the first time by the copy and the bytes to come.
            kitmem::AdviseHugePages(m_own.data(), m_own.capacity());
        }
        std::memcpy(m_own.data() + m_pos, bytes, over);
        m_own.insert(m_own.end(), bytes + over, bytes + size);
    } catch (const std::bad_alloc&) {
        m_writeFailed = true;
        return 0;
    }
    m_pos += size;
    return size;
}

bool RasterMemoryFile::Seek(int64_t offset, int whence)
{
    int64_t base = 0;
    if (whence == SEEK_CUR) base = int64_t(m_pos);
    else if (whence == SEEK_END) base = int64_t(Length());
    else if (whence != SEEK_SET) return false;
    const int64_t target = base + offset;
    // Only a caller's buffer refuses targets past its end, because it can never be written to.
    if (target < 0) return false;
    // Past the end is allowed for writing (the gap is filled on the next write).
    if (m_external && uint64_t(target) > m_externalSize) return false;
    m_pos = size_t(target);
    return true;
}

std::vector<uint8_t> RasterMemoryFile::TakeBuffer()
{
    // Only owned bytes are handed over. With a caller's buffer open the result is empty, and reads
    // still see that buffer.
    std::vector<uint8_t> out;
    out.swap(m_own);
    m_pos = 0;
    return out;
}

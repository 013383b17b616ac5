// raster_stream.h: the byte streams the kit's codecs read and write.
//
//   RasterStream        the interface: Read, Write, Seek, Tell, Size, Flush
//   RasterFileStream    over a C file that it may or may not own
//   RasterMemoryFile    over a caller's buffer (read) or a growable buffer of its own
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class RasterStream {
public:
    virtual ~RasterStream() = default;
    // Bytes actually read or written; short counts mean end of data or an error.
    virtual size_t Read(void* buffer, size_t size) = 0;
    virtual size_t Write(const void* buffer, size_t size) = 0;
    // whence: SEEK_SET, SEEK_CUR, SEEK_END. False when the position is impossible.
    virtual bool Seek(int64_t offset, int whence) = 0;
    virtual int64_t Tell() const = 0;
    // Total length, or -1 when unknown.
    virtual int64_t Size() const = 0;
    virtual bool Flush() { return true; }
    // True after a write failed (disk full, read-only stream).
    virtual bool WriteFailed() const { return false; }

    bool ReadExact(void* buffer, size_t size) { return Read(buffer, size) == size; }
    bool WriteAll(const void* buffer, size_t size) { return Write(buffer, size) == size; }
    bool PutByte(uint8_t b) { return Write(&b, 1) == 1; }
    // -1 at the end.
    int GetByte()
    {
        uint8_t b;
        return Read(&b, 1) == 1 ? b : -1;
    }
    // Bytes from the current position to the end, or -1 when unknown.
    int64_t Remaining() const
    {
        const int64_t size = Size();
        return size < 0 ? -1 : size - Tell();
    }
};

class RasterFileStream : public RasterStream {
public:
    // Over an open file; closes it on destruction only when owns is true.
    RasterFileStream(FILE* file, bool owns);
    ~RasterFileStream() override;
    RasterFileStream(const RasterFileStream&) = delete;
    RasterFileStream& operator=(const RasterFileStream&) = delete;

    // Opens path with a C mode ("rb", "wb", "w+b"); IsOpen tells whether it worked.
    static RasterFileStream Open(const char* path, const char* mode);
    RasterFileStream(RasterFileStream&& other) noexcept;

    bool IsOpen() const { return m_file != nullptr; }
    FILE* File() const { return m_file; }
    // Closes an owned file; false when the final flush or close failed.
    bool Close();

    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* buffer, size_t size) override;
    bool Seek(int64_t offset, int whence) override;
    int64_t Tell() const override;
    int64_t Size() const override;
    bool Flush() override;
    bool WriteFailed() const override { return m_writeFailed; }

private:
    FILE* m_file = nullptr;
    bool m_owns = false;
    bool m_writeFailed = false;
};

class RasterMemoryFile : public RasterStream {
public:
    RasterMemoryFile() = default;
    // Reads (and may overwrite in place) a caller's buffer; never frees it.
    RasterMemoryFile(const uint8_t* buffer, size_t size) { Open(buffer, size); }

    void Open(const uint8_t* buffer, size_t size);
    // A growable buffer of its own, empty. Room for `expected` bytes is set aside at once (only
    // address space until written), so output up to that size is never moved while it grows.
    void OpenEmpty(size_t expected = 0);
    void Close();

    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* buffer, size_t size) override;
    bool Seek(int64_t offset, int whence) override;
    int64_t Tell() const override { return int64_t(m_pos); }
    int64_t Size() const override { return int64_t(Length()); }
    bool WriteFailed() const override { return m_writeFailed; }

    bool SetPosition(size_t pos) { return Seek(int64_t(pos), SEEK_SET); }
    size_t Length() const { return m_external ? m_externalSize : m_own.size(); }
    const uint8_t* Data() const { return m_external ? m_external : m_own.data(); }
    // The written bytes (own buffer only).
    std::vector<uint8_t>& Buffer() { return m_own; }
    std::vector<uint8_t> TakeBuffer();

private:
    const uint8_t* m_external = nullptr;
    size_t m_externalSize = 0;
    std::vector<uint8_t> m_own;
    size_t m_pos = 0;
    bool m_writeFailed = false;
};

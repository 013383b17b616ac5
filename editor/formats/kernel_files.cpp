// kernel_files.cpp: reading and writing CustomKernelFile.
#include "editor/formats/kernel_files.h"

#include "editor/framework/file_names.h"
#include "kit/safe_file.h"

#include <QFile>

#include <cstring>

namespace {

void PutInt(QByteArray& out, int32_t v)
{
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) out.append(char((u >> (8 * i)) & 0xFF));
}

// The field at offset, when the bytes hold it in full (note 1).
void GetInt(const QByteArray& in, qsizetype offset, int32_t& v)
{
    if (offset + 4 > in.size()) return;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(uint8_t(in[offset + i])) << (8 * i);
    v = int32_t(u);
}

}  // namespace

bool WriteCustomKernelFile(const QString& path, const CustomKernelFile& kernel)
{
    QByteArray bytes(kCustomKernelMagic, sizeof kCustomKernelMagic);
    PutInt(bytes, kernel.size);
    PutInt(bytes, kernel.bias);
    PutInt(bytes, kernel.divisor);
    for (int32_t cell : kernel.cells) PutInt(bytes, cell);
    // Written whole beside the target and renamed over it (kit/safe_file.h): a failed write
    // leaves an old file as it was.
    return WriteFileSafely(QFile::encodeName(path).constData(), bytes.constData(), size_t(bytes.size()));
}

KernelFileRead ReadCustomKernelFile(const QString& path, CustomKernelFile& kernel)
{
    QFile file(path);
    // A FIFO or device typed as the name is refused, not waited on.
    if (!OpenFileForReading(file, path)) return KernelFileRead::CannotOpen;
    // The whole file is 131 bytes; more is never read.
    const QByteArray bytes = file.read(kCustomKernelFileSize);
    if (bytes.size() < qsizetype(sizeof kCustomKernelMagic) ||
        std::memcmp(bytes.constData(), kCustomKernelMagic, sizeof kCustomKernelMagic) != 0)
        return KernelFileRead::UnknownContents;
    qsizetype offset = sizeof kCustomKernelMagic;
    CustomKernelFile read = kernel;
    GetInt(bytes, offset, read.size);
    GetInt(bytes, offset + 4, read.bias);
    GetInt(bytes, offset + 8, read.divisor);
    for (int i = 0; i < 25; ++i) GetInt(bytes, offset + 12 + 4 * i, read.cells[i]);
    kernel = read;
    return KernelFileRead::Read;
}

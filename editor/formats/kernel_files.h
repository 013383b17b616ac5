// kernel_files.h: CustomKernelFile, the custom filter's kernel file "*.dat".
//
//   CustomKernelFile       size, bias, divisor and the 25 cells of a kernel
//   WriteCustomKernelFile  the 131 bytes of the file
//   ReadCustomKernelFile   the fields in file order, as far as the file reaches
//
// The file, 131 bytes, integers signed 32-bit little-endian and unaligned:
//   0   19   magic "PictrelCustomKernel" (ASCII, no terminator)
//   19   4   kernel size (3 or 5)
//   23   4   bias
//   27   4   divisor
//   31 100   the 25 cells row by row (a 3 x 3 kernel stores the whole grid, its outer ring
//            as the grid held it)
//
// Notes:
//  1. Reading stops at the end of the file: a field the file does not hold in full keeps the
//     value it had, so a short file changes only the fields it holds. Nothing beyond the
//     magic is validated here; the dialog treats a size other than 5 as 3.
//  2. Bytes after the 131 are ignored. Every cell, bias and divisor is any signed 32-bit
//     integer: the convolution keeps its rule for all of them.
#pragma once

#include <QString>

#include <cstdint>

struct CustomKernelFile {
    int32_t size = 3;
    int32_t bias = 0;
    int32_t divisor = 1;
    int32_t cells[25] = {};
};

inline constexpr char kCustomKernelMagic[19] = {'P', 'i', 'c', 't', 'r', 'e', 'l', 'C', 'u', 's',
                                                't', 'o', 'm', 'K', 'e', 'r', 'n', 'e', 'l'};
inline constexpr int kCustomKernelFileSize = 131;

// False when the file cannot be created or written completely.
bool WriteCustomKernelFile(const QString& path, const CustomKernelFile& kernel);

enum class KernelFileRead { CannotOpen, UnknownContents, Read };
// Note 1.
KernelFileRead ReadCustomKernelFile(const QString& path, CustomKernelFile& kernel);

// linked_libraries.cpp: the loader's view of the program (rules in linked_libraries.h).
#include "editor/platform/linked_libraries.h"

#include <elf.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

struct Walk {
    bool first = true;
    std::vector<std::string> needs;
    std::vector<std::string> objects;
};

// The main program comes first in the loader's list; its dynamic section names its needs.
void ReadNeeds(const dl_phdr_info* info, std::vector<std::string>& needs)
{
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_DYNAMIC) continue;
        const auto* dyn = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + ph.p_vaddr);
        ElfW(Addr) strtab = 0;
        for (const ElfW(Dyn)* d = dyn; d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_STRTAB) strtab = d->d_un.d_ptr;
        if (strtab == 0) return;
        // The loader relocates the entry in place where the section is writable; where it is
        // not, the entry still holds the address relative to the load base.
        if (strtab < info->dlpi_addr) strtab += info->dlpi_addr;
        const char* strings = reinterpret_cast<const char*>(strtab);
        for (const ElfW(Dyn)* d = dyn; d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_NEEDED) needs.emplace_back(strings + d->d_un.d_val);
        return;
    }
}

int Visit(dl_phdr_info* info, size_t, void* data)
{
    auto* walk = static_cast<Walk*>(data);
    if (walk->first) {
        walk->first = false;
        ReadNeeds(info, walk->needs);
        return 0;
    }
    if (info->dlpi_name && info->dlpi_name[0] == '/') walk->objects.emplace_back(info->dlpi_name);
    return 0;
}

Walk WalkLoader()
{
    Walk walk;
    dl_iterate_phdr(Visit, &walk);
    return walk;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "6.0.1" of "libSM.so.6.0.1"; empty without ".so.".
std::string VersionAfterSo(const std::string& name)
{
    const size_t so = name.find(".so.");
    return so == std::string::npos ? std::string() : name.substr(so + 4);
}

}  // namespace

std::vector<std::string> ProgramNeeds() { return WalkLoader().needs; }

std::vector<std::string> LoadedObjects() { return WalkLoader().objects; }

std::string LoadedFileVersion(const std::string& soname)
{
    const std::string own = VersionAfterSo(soname);
    for (const std::string& path : LoadedObjects()) {
        if (BaseName(path) != soname) continue;
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved)) break;
        const std::string file = BaseName(resolved);
        const std::string version = VersionAfterSo(file);
        // The file must be the same library: its name goes on from the soname.
        if (file.compare(0, soname.size(), soname) == 0 && version.size() > own.size()) return version;
        break;
    }
    return own;
}

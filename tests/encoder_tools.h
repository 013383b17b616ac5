// encoder_tools.h: Debian's encoders and decoders run from tests and benchmarks, without a shell.
//   HaveTool   the program can be run: an executable path, or a name found on PATH
//   RunTool    runs a program with its input from /dev/null and its output into a file or nowhere;
//              true when it exits with 0 (and the child's resource use, where asked for)
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace encodertools {

inline bool HaveTool(const std::string& tool)
{
    if (tool.find('/') != std::string::npos) return ::access(tool.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        if (::access((dirs.substr(at, end - at) + "/" + tool).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// The program's standard output goes into outPath when one is named, else with its errors to
// /dev/null.
inline bool RunTool(const std::vector<std::string>& args, const std::string& outPath = {},
                    rusage* usage = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        const int out = outPath.empty() ? null : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null < 0 || out < 0) ::_exit(126);
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(null, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage ru{};
    while (::wait4(pid, &status, 0, &ru) < 0) {
    }
    if (usage) *usage = ru;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace encodertools

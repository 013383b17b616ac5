// number_text.cpp: the dialogs' number reader (rules in number_text.h).
#include "editor/framework/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// Note 1.
std::string_view Trim(std::string_view t)
{
    // Only these ASCII blanks are trimmed; any other byte, including the UTF-8 bytes of wider
    // blanks, stays and makes the parse fail.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    return t;
}

}  // namespace

bool ParseDialogInteger(std::string_view text, int64_t& out)
{
    const std::string_view t = Trim(text);
    size_t i = 0;
    bool negative = false;
    // A lone sign passes here and then fails on the size check below, as does empty text.
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        negative = t[i] == '-';
        ++i;
    }
    if (i >= t.size()) return false;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        // Checked after every digit, so v stays at most 2^33 and v * 10 + 9 cannot overflow:
        // "8589934592" (2^33) is accepted, "8589934593" fails.
        if (v > int64_t(1) << 33) return false;  // note 2
    }
    // out is written only on success; on failure it keeps its old value.
    out = negative ? -v : v;
    return true;
}

bool ParseDialogNumber(std::string_view text, double& out)
{
    std::string_view t = Trim(text);
    // std::from_chars does not accept a leading '+', so it is removed here; a '-' is left for
    // from_chars.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    double v = 0;
    const auto [stop, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be consumed: "1.5x" fails rather than reading 1.5.
    if (ec != std::errc() || stop != t.data() + t.size()) return false;
    if (!std::isfinite(v)) return false;  // note 3
    out = v;
    return true;
}

bool ParseDialogFloat(std::string_view text, float& out)
{
    double v = 0;
    if (!ParseDialogNumber(text, v)) return false;
    // Example: 1e39 is a finite double but fails; 3e38 passes.
    if (std::fabs(v) > double(std::numeric_limits<float>::max())) return false;  // note 4
    out = float(v);
    return true;
}

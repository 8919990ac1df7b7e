#include "host/data/ConnectString.hpp"

#include <cctype>
#include <utility>
#include <vector>

namespace Talvex::Data {

namespace {

constexpr std::string_view kMask = "***";

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

using Range = std::pair<std::size_t, std::size_t>; // [begin, end) of a secret

std::string Replace(std::string_view text, const std::vector<Range>& secrets)
{
    std::string out;
    std::size_t at = 0;
    for (const auto& [begin, end] : secrets) {
        out.append(text.substr(at, begin - at));
        out.append(kMask);
        at = end;
    }
    out.append(text.substr(at));
    return out;
}

// postgresql://user:secret@host:5432/db?password=secret&sslmode=require
std::vector<Range> UriSecrets(std::string_view text, std::size_t afterScheme)
{
    std::vector<Range> secrets;
    const std::size_t authorityEnd = text.find_first_of("/?", afterScheme);
    const std::string_view authority = text.substr(afterScheme, authorityEnd - afterScheme);
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const std::size_t colon = authority.substr(0, at).find(':');
        if (colon != std::string_view::npos) secrets.emplace_back(afterScheme + colon + 1, afterScheme + at);
    }
    const std::size_t query = text.find('?', afterScheme);
    if (query == std::string_view::npos) return secrets;
    std::size_t pos = query + 1;
    while (pos <= text.size()) {
        std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) amp = text.size();
        const std::string_view pair = text.substr(pos, amp - pos);
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && EqualsIgnoringCase(pair.substr(0, eq), "password"))
            secrets.emplace_back(pos + eq + 1, amp);
        pos = amp + 1;
    }
    return secrets;
}

// host=db port=5432 password='it''s \' secret' user=anna
std::vector<Range> KeywordSecrets(std::string_view text)
{
    std::vector<Range> secrets;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
        const std::size_t keyBegin = pos;
        while (pos < text.size() && text[pos] != '=' && !IsSpace(text[pos]))
            ++pos;
        const std::string_view key = text.substr(keyBegin, pos - keyBegin);
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
        if (pos >= text.size() || text[pos] != '=') {
            // Not a keyword string libpq would accept; nothing after this can be told apart
            // from a password, so it all goes.
            if (keyBegin < text.size()) secrets.emplace_back(keyBegin, text.size());
            break;
        }
        ++pos;
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
        const std::size_t valueBegin = pos;
        if (pos < text.size() && text[pos] == '\'') {
            ++pos;
            while (pos < text.size() && text[pos] != '\'') {
                if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
                ++pos;
            }
            if (pos < text.size()) ++pos; // the closing quote
        } else {
            while (pos < text.size() && !IsSpace(text[pos])) {
                if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
                ++pos;
            }
        }
        if (EqualsIgnoringCase(key, "password")) secrets.emplace_back(valueBegin, pos);
    }
    return secrets;
}

} // namespace

std::string MaskPassword(std::string_view connectString)
{
    for (std::string_view scheme : {"postgresql://", "postgres://"}) {
        if (connectString.substr(0, scheme.size()) == scheme)
            return Replace(connectString, UriSecrets(connectString, scheme.size()));
    }
    return Replace(connectString, KeywordSecrets(connectString));
}

} // namespace Talvex::Data

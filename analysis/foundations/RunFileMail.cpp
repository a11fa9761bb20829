/*
 * Sends mail in one of two ways: through the shell's mail seam, which takes recipients, subject,
 * body and attachment files but no copies, or by opening a mailto: address built here with
 * percent-encoded parts. SplitMailAddresses turns a separated list into single addresses, and
 * attachment paths are also written as text ahead of the body. Shell results above
 * kShellFailureMax count as success.
 */
#include "analysis/foundations/RunFileMail.h"

#include "platform/Shell.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

// The mail program cannot take copy recipients through the mail seam.
constexpr int kNoCopyRecipients = -1;

// Letters, digits and - . _ ~ pass through unencoded.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Percent-encodes every byte but the unreserved ones (and "@" in addresses).
// A line break (LF or CR LF) becomes %0D%0A.
std::string Encode(const std::string& text, bool address) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsUnreserved(c) || (address && c == '@')) {
            out += static_cast<char>(c);
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue; // the LF that follows writes the pair
        } else if (c == '\n') {
            // A lone LF also becomes the CR LF pair, while a lone CR falls to the general branch
            // as %0D. Example: "a b\r\n" becomes "a%20b%0D%0A".
            out += "%0D%0A";
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string JoinAddresses(const std::vector<std::string>& addresses) {
    std::string out;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // Commas separate the encoded addresses, and "@" stays literal in them.
        if (i) out += ',';
        out += Encode(addresses[i], true);
    }
    return out;
}

} // namespace

std::vector<std::string> SplitMailAddresses(const std::string& addresses) {
    std::vector<std::string> out;
    std::string current;
    // Trims the gathered characters and keeps them only when something is left, so empty items
    // between separators are dropped.
    auto flush = [&] {
        std::string address = platform::TrimSpaces(current);
        if (!address.empty()) out.push_back(std::move(address));
        current.clear();
    };
    // Commas and semicolons both separate: " a@x; ,b@y" gives a@x and b@y, and an empty text gives
    // no address.
    for (char c : addresses) {
        if (c == ',' || c == ';')
            flush();
        else
            current += c;
    }
    flush();
    return out;
}

std::string BuildMapiBody(const std::string& body, const std::vector<std::string>* attachments) {
    // Without attachments the body is returned unchanged.
    if (!attachments || attachments->empty()) return body;
    std::string text = body;
    text.insert(0, "\n\n");
    // Each path is inserted at the front, so the paths end up in reverse order. Example: body Hi
    // with a then b gives "\n\n\nb\na\n\nHi".
    for (const std::string& path : *attachments)
        text.insert(0, "\n" + path);
    text.insert(0, "\n\n");
    return text;
}

int SendMailMapi(const void* /*parent*/, const std::string& to, const std::string& cc, const std::string& bcc,
                 const std::string& subject, const std::string& body,
                 const std::vector<std::string>* attachments, std::string* errorText) {
    // Copy and blind-copy recipients cannot be handed over separately; sending
    // them as plain recipients would show blind copies to everyone, so the
    // caller's fallback (which carries them) is used instead.
    if (!SplitMailAddresses(cc).empty() || !SplitMailAddresses(bcc).empty()) {
        // This fails with -1 before anything is sent whenever cc or bcc holds any address.
        if (errorText) *errorText = platform::Format("Couldn't send message!\nError:%d", kNoCopyRecipients);
        return 1;
    }
    const std::vector<std::string> noFiles;
    const int code =
        platform::Shell().SendMail(SplitMailAddresses(to), subject, BuildMapiBody(body, attachments),
                                   attachments ? *attachments : noFiles);
    // 0 means sent; every failure returns 1, with a message written only when errorText is given.
    if (code > kShellFailureMax) return 0;
    if (errorText) {
        // No mail program at all is the failed logon; anything else a failed send.
        if (code == SE_ERR_NOASSOC || code == SE_ERR_FNF)
            *errorText = platform::Format("Couldn't login to MAPI!, Error:%d", code);
        else
            *errorText = platform::Format("Couldn't send message!\nError:%d", code);
    }
    return 1;
}

std::string BuildMailToAddress(const std::vector<std::string>& to, const std::vector<std::string>& cc,
                               const std::vector<std::string>& bcc, const std::string& subject,
                               const std::string& body, const std::vector<std::string>* attachments,
                               const std::string& textBefore, const std::string& textAfter) {
    std::string address = "mailto:";
    if (!to.empty()) address += JoinAddresses(to);
    address += "?";
    if (!cc.empty()) address += "cc=" + JoinAddresses(cc);
    if (!bcc.empty()) {
        if (address.find("cc") != std::string::npos) address += "&";
        address += "bcc=" + JoinAddresses(bcc);
    }
    if (!subject.empty()) address += "&Subject=" + Encode(subject, false);

    std::string text = body;
    if (attachments && !attachments->empty()) {
        // The text is built back to front: textBefore, "'  ", each path followed by "; " with the
        // last path first, "  '", textAfter, ".\n\n", then the body.
        text.insert(0, ".\n\n");
        text.insert(0, textAfter);
        text.insert(0, "  '");
        for (const std::string& path : *attachments) {
            text.insert(0, "; ");
            text.insert(0, path);
        }
        text.insert(0, "'  ");
        text.insert(0, textBefore);
    }
    // The body part is added only when the text, attachment lines included, is not empty.
    if (!text.empty()) address += "&Body=" + Encode(text, false);
    return address;
}

bool SendMailTo(const void* /*owner*/, const std::vector<std::string>& to, const std::vector<std::string>& cc,
                const std::vector<std::string>& bcc, const std::string& subject, const std::string& body,
                const std::vector<std::string>* attachments, const std::string& textBefore,
                const std::string& textAfter) {
    const std::string address =
        BuildMailToAddress(to, cc, bcc, subject, body, attachments, textBefore, textAfter);
    // True when the shell's result for opening the mailto: address exceeds kShellFailureMax.
    return platform::Shell().ShellExecute("open", address, "", "", SW_SHOW) > kShellFailureMax;
}

} // namespace trelvo

/*
 * Tests the mail helpers for run files: building a mailto address from recipients, copies, subject
 * and body, opening it through the shell, and the MAPI path with its body layout, address
 * splitting and failure texts. A small decoder and parser of the test's own split each address
 * back into recipients and fields the way a mail program would. The tests therefore check what a
 * reader receives, not just the literal string. The recording shell stands in both for
 * ShellExecute and for the mail program's SendMail.
 */
#include "analysis/foundations/RunFileMail.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/Shell.h"

namespace {

using Strings = std::vector<std::string>;

// Decodes %XX escapes; the test's own reading of a mailto address.
std::string Decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' with fewer than two characters after it is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            // The two hex digits become one byte, so "%3C" becomes 60, which is '<'.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The recipients part and the named fields of a mailto address, as a mail program splits them.
struct MailTo {
    Strings to;
    std::multimap<std::string, std::string> fields;
};

MailTo Parse(const std::string& address) {
    MailTo m;
    EXPECT_EQ(address.rfind("mailto:", 0), 0u);
    // 7 is the length of "mailto:".
    const std::string rest = address.substr(7);
    const std::size_t q = rest.find('?');
    // With no '?', substr up to npos takes the whole rest as recipients.
    const std::string to = rest.substr(0, q);
    std::size_t start = 0;
    // An empty recipient part yields no recipients at all; otherwise each comma closes one
    // recipient and the last one runs to the end.
    while (start <= to.size() && !to.empty()) {
        const std::size_t comma = to.find(',', start);
        m.to.push_back(Decode(to.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (q == std::string::npos) return m;
    const std::string query = rest.substr(q + 1);
    start = 0;
    // Fields are split on '&'. Empty ones, such as the one made by "?&", are skipped. A field
    // without '=' gets the whole field as both key and value, because eq + 1 wraps npos round to
    // 0.
    while (start < query.size()) {
        std::size_t amp = query.find('&', start);
        if (amp == std::string::npos) amp = query.size();
        const std::string field = query.substr(start, amp - start);
        const std::size_t eq = field.find('=');
        if (!field.empty()) m.fields.emplace(field.substr(0, eq), Decode(field.substr(eq + 1)));
        start = amp + 1;
    }
    return m;
}

} // namespace

// When no copy field comes first, the subject and body start with "&" right after "?". Spaces
// become %20, '+' becomes %2B, '<' and '>' are escaped while '@' stays, and both "\n" and "\r\n"
// become %0D%0A.
TEST(RunFileMail, MailToAddressLayout) {
    const struct {
        Strings to, cc, bcc;
        std::string subject, body, expected;
    } cases[] = {
        {{"A"}, {}, {}, "Run", "", "mailto:A?&Subject=Run"},
        {{"a@x.it"}, {"b@x.it"}, {"c@x.it"}, "", "", "mailto:a@x.it?cc=b@x.it&bcc=c@x.it"},
        {{"a@x.it"}, {}, {"c@x.it"}, "", "", "mailto:a@x.it?bcc=c@x.it"},
        // "cc" anywhere in the address so far puts "&" before the blind copies.
        {{"acc@x.it"}, {}, {"c@x.it"}, "", "", "mailto:acc@x.it?&bcc=c@x.it"},
        {{"a@x.it", "b@x.it"}, {}, {}, "Two", "Hi", "mailto:a@x.it,b@x.it?&Subject=Two&Body=Hi"},
        {{},
         {},
         {},
         "Lap 1+2",
         "one\ntwo\r\nthree",
         "mailto:?&Subject=Lap%201%2B2&Body=one%0D%0Atwo%0D%0Athree"},
        {{"Bob Rossi <b@x.it>"}, {}, {}, "", "", "mailto:Bob%20Rossi%20%3Cb@x.it%3E?"},
    };
    // No file list and empty texts for the files' lead-in and tail.
    for (const auto& c : cases)
        EXPECT_EQ(trelvo::BuildMailToAddress(c.to, c.cc, c.bcc, c.subject, c.body, nullptr, "", ""),
                  c.expected);
}

// The body begins with the lead-in, a quote and two blanks. Then come the files in reverse order,
// each followed by ";", with a blank between them. Three blanks and a quote follow, then the
// closing text, a period, two CRLFs and the caller's body.
TEST(RunFileMail, MailToBodyNamesTheFilesToAttach) {
    const Strings files{"/runs/X.zoz", "/runs/Y.zoz"};
    const std::string address = trelvo::BuildMailToAddress({"a@x.it"}, {}, {}, "", "B", &files,
                                                           "Please attach files", "into this e-mail");
    const MailTo m = Parse(address);
    // Parse decodes the field, so this compares the body as a reader sees it.
    ASSERT_EQ(m.fields.count("Body"), 1u);
    EXPECT_EQ(m.fields.find("Body")->second,
              "Please attach files'  /runs/Y.zoz; /runs/X.zoz;   'into this e-mail.\r\n\r\nB");
    // An empty list is no list.
    const Strings none;
    // An empty list drops the lead-in and the closing text entirely, leaving nothing after "?".
    EXPECT_EQ(trelvo::BuildMailToAddress({"a@x.it"}, {}, {}, "", "", &none, "before", "after"),
              "mailto:a@x.it?");
}

// Outside text (a subject, a body, a run file's name, an address) can never add
// recipients or fields: every field decodes back to exactly what was given.
TEST(RunFileMail, MailToTextCannotAddRecipientsOrFields) {
    // Each piece holds separators of the address syntax ('&', '=', '?', '#', '%') that must come
    // through encoded.
    const std::string subject = "Monza&bcc=spy@evil.example&cc=spy2@evil.example";
    const std::string body = "see?to=spy@evil.example#frag %41 50%";
    const Strings files{"/runs/a&bcc=spy@evil.example.zoz"};
    const Strings to{"a@x.it?cc=spy@evil.example"};
    const std::string address =
        trelvo::BuildMailToAddress(to, {}, {"b@x.it"}, subject, body, &files, "P", "I");
    const MailTo m = Parse(address);
    // A recipient that contains '?' and "cc=" stays one recipient.
    EXPECT_EQ(m.to, to);
    Strings keys;
    for (const auto& [name, value] : m.fields)
        keys.push_back(name);
    // The multimap orders keys by byte value, so capitals come first; any extra cc, bcc or to key
    // would appear in this list.
    EXPECT_EQ(keys, (Strings{"Body", "Subject", "bcc"}));
    EXPECT_EQ(m.fields.find("bcc")->second, "b@x.it");
    EXPECT_EQ(m.fields.find("Subject")->second, subject);
    EXPECT_EQ(m.fields.find("Body")->second, "P'  /runs/a&bcc=spy@evil.example.zoz;   'I.\r\n\r\n" + body);
    // A raw '#' would start a fragment and cut off the rest of the address for any reader.
    EXPECT_EQ(address.find('#'), std::string::npos);
}

// SendMailTo returns true only when the shell reports success. It opens the address with SW_SHOW,
// whereas the file opener above uses SW_SHOWNORMAL.
TEST(RunFileMail, SendMailToOpensTheAddressWithTheShell) {
    platform::RecordingShell shell;
    platform::ScopedShell guard(shell);
    shell.QueueAnswer(platform::kShellOk);
    shell.QueueAnswer(SE_ERR_NOASSOC);
    EXPECT_TRUE(trelvo::SendMailTo(nullptr, {"a@x.it"}, {}, {}, "Run", "", nullptr, "", ""));
    EXPECT_FALSE(trelvo::SendMailTo(nullptr, {"a@x.it"}, {}, {}, "Run", "", nullptr, "", ""));
    const auto calls = shell.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "ShellExecute");
    EXPECT_EQ(calls[0].args, (Strings{"open", "mailto:a@x.it?&Subject=Run", "", ""}));
    EXPECT_EQ(calls[0].showCmd, SW_SHOW);
}

TEST(RunFileMail, SendMailMapiHandsOverTheMessage) {
    // Without files the body is passed unchanged.
    EXPECT_EQ(trelvo::BuildMapiBody("B", nullptr), "B");
    const Strings files{"X", "Y"};
    // With files, three newlines lead the list, the files follow in reverse order one per line,
    // and a blank line separates them from the body.
    EXPECT_EQ(trelvo::BuildMapiBody("B", &files), "\n\n\nY\nX\n\nB");
    EXPECT_EQ(trelvo::SplitMailAddresses(" a@x.it; Bob <b@x.it> ,,c@x.it;"),
              (Strings{"a@x.it", "Bob <b@x.it>", "c@x.it"}));

    platform::RecordingShell shell;
    platform::ScopedShell guard(shell);
    shell.QueueAnswer(platform::kShellOk);
    std::string error = "untouched";
    const Strings attachments{"/runs/X.zoz", "/runs/Y.zoz"};
    // Success returns 0 and leaves the error text as it was.
    EXPECT_EQ(trelvo::SendMailMapi(nullptr, "a@x.it;b@x.it", "", "", "Runs", "Hello", &attachments, &error),
              0);
    EXPECT_EQ(error, "untouched");
    auto calls = shell.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "SendMail");
    // The recipient string reaches SendMail already split into separate addresses.
    EXPECT_EQ(calls[0].to, (Strings{"a@x.it", "b@x.it"}));
    EXPECT_EQ(calls[0].attachments, attachments);
    EXPECT_EQ(calls[0].args, (Strings{"Runs", "\n\n\n/runs/Y.zoz\n/runs/X.zoz\n\nHello"}));
}

TEST(RunFileMail, SendMailMapiFailures) {
    platform::RecordingShell shell;
    platform::ScopedShell guard(shell);
    // No mail program: the logon failure, with or without a text asked for.
    shell.QueueAnswer(SE_ERR_NOASSOC);
    // A null error pointer is allowed; the failure is still 1.
    EXPECT_EQ(trelvo::SendMailMapi(nullptr, "a@x.it", "", "", "", "", nullptr, nullptr), 1);
    shell.QueueAnswer(SE_ERR_NOASSOC);
    std::string error;
    EXPECT_EQ(trelvo::SendMailMapi(nullptr, "a@x.it", "", "", "", "", nullptr, &error), 1);
    // SE_ERR_NOASSOC is 31, and that number is given in the text.
    EXPECT_EQ(error, "Couldn't login to MAPI!, Error:31");
    shell.QueueAnswer(SE_ERR_ACCESSDENIED);
    EXPECT_EQ(trelvo::SendMailMapi(nullptr, "a@x.it", "", "", "", "", nullptr, &error), 1);
    // Any other failure gives the send text, carrying the answer's value: SE_ERR_ACCESSDENIED is
    // 5.
    EXPECT_EQ(error, "Couldn't send message!\nError:5");
    EXPECT_EQ(shell.Calls().size(), 3u);

    // Copy recipients go through the mailto fallback, never as plain recipients.
    EXPECT_EQ(trelvo::SendMailMapi(nullptr, "a@x.it", "", "hidden@x.it", "", "", nullptr, &error), 1);
    EXPECT_EQ(trelvo::SendMailMapi(nullptr, "a@x.it", "c@x.it", "", "", "", nullptr, nullptr), 1);
    // Neither call with copies reached the shell, so the count stays at 3 and no answer had to be
    // queued.
    EXPECT_EQ(shell.Calls().size(), 3u);
}

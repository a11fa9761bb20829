#pragma once
// E-mail of run files. SendMailMapi hands a complete message with attachments
// to the user's mail program; when it fails the caller falls back to
// SendMailTo, a "mailto:" address opened by the shell, which cannot carry
// attachments and so tells the reader in the body which files to attach.
#include <string>
#include <vector>

namespace trelvo {

// 0 when the message was handed to the mail program, 1 otherwise (with the
// reason in errorText when one is asked for). Each of to, cc and bcc may hold
// several addresses separated by commas or semicolons.
int SendMailMapi(const void* parent, const std::string& to, const std::string& cc, const std::string& bcc,
                 const std::string& subject, const std::string& body,
                 const std::vector<std::string>* attachments, std::string* errorText);

// The body SendMailMapi sends: the attachments' paths (last first) in front of the text.
std::string BuildMapiBody(const std::string& body, const std::vector<std::string>* attachments);

// Splits an address text at commas and semicolons; blanks around each address go.
std::vector<std::string> SplitMailAddresses(const std::string& addresses);

// The "mailto:" address for the given parts. Empty lists count as none. Every
// address, the subject and the body are percent-encoded, so no text can add
// recipients or header fields; line breaks travel as %0D%0A.
std::string BuildMailToAddress(const std::vector<std::string>& to, const std::vector<std::string>& cc,
                               const std::vector<std::string>& bcc, const std::string& subject,
                               const std::string& body, const std::vector<std::string>* attachments,
                               const std::string& textBefore, const std::string& textAfter);

// Opens the mailto address with the shell: true when the shell reports success.
bool SendMailTo(const void* owner, const std::vector<std::string>& to, const std::vector<std::string>& cc,
                const std::vector<std::string>& bcc, const std::string& subject, const std::string& body,
                const std::vector<std::string>* attachments, const std::string& textBefore,
                const std::string& textAfter);

} // namespace trelvo

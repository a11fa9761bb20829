#pragma once
// The hidden temporaries beside a file that writes go through (AtomicRewrite,
// CopyFile over a file, KeptFile's second names), and the cleaning of those a
// killed write left.
#include <string>

namespace platform {

// The name of a hidden, temporary file beside target, unique to this
// process and call: "." + target's name + ".tmp-<pid>-<n>-<hex time>", the
// form that the cleaning of killed writes' temporaries recognises.
std::string TemporaryNameBeside(const std::string& target);
// Removes the hidden temporaries and second names that killed writes left in
// folder (our naming pattern, owned by the user, held by no process). Every
// write through a temporary does so first; a load may too.
void RemoveStaleTemporariesIn(const std::string& folder);

} // namespace platform

#pragma once
// What a recovery of a journalled change tells the operator (finished, undone), kept beside the
// journal until someone has shown it: a process that ends between removing the journal and
// showing its words (killed in a message box, or in the change it made after the recovery)
// leaves them for the next start or change, whichever program that is.
//
// A kept notice is a file of its own beside the journal, "<journal>.notice.<time>-<hash>",
// written by write-then-rename (synced) before the journal goes. Its name comes from the
// journal as it stands when it goes (its name in its folder, last write and bytes; not the path
// the folder is reached by), so that a recovery killed between
// keeping the words and removing the journal keeps them again under the same name: the next
// recovery of that journal never adds a second copy.
//
// The process that keeps or takes a notice holds its lock ("<notice>.lock", win::FileLock) until
// it has shown it: another program's start meanwhile leaves it alone, so that two windows never
// both show it. Showing removes it afterwards (remove after show): a process killed after the
// message and before the removal shows it again at the next start (at least once; twice only
// across a kill exactly there). A notice whose process ended before showing it is taken by the
// next start or change, and shown by it.

#include <functional>
#include <string>
#include <vector>

namespace Common {

// What keepNotice did.
enum class Kept {
    Kept,            // written and held by this process
    // The same notice is held already: by another live process, or taken by this one from the
    // folder (a recovery killed after keeping it); its holder tells it.
    HeldAlready,
    NotKept,         // could not be written (a full disk, a folder that cannot be written)
};

// Keeps text as the notice of the journal at journalPath, as that journal stands now (call it
// before the journal goes). With own, the notice is the change's own (its owner tells its end in
// its own words and then drops it, dropOwnNotices); otherwise it goes once shown (showTold).
// Never throws: words that cannot be kept are still told by this process.
Kept keepNotice(const std::string& journalPath, const std::string& text, bool own = false);

// The notices of the folder (ending with its separator) that processes kept and no live process
// holds: taken by this process, their words added to told, oldest first. Never throws.
void takeKeptNotices(const std::string& folder, std::vector<std::string>& told);

// Shows told through show, in order; after each is shown, a notice that this process holds
// with those words goes (one for each time the words are told).
void showTold(const std::vector<std::string>& told, const std::function<void(const std::string&)>& show);

// The notices this process kept as the own words of the change of the journal at journalPath
// go: the change has told its end itself.
void dropOwnNotices(const std::string& journalPath);

}  // namespace Common

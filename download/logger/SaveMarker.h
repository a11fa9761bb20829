#pragma once
// A save's marker, "<name>.saving" beside its run file: what a save in
// progress records so that the next start or save finishes a save a kill
// stopped. One record a line, written and read through the platform's JSON
// records: the first names the save (its run file and copy, its folder, its
// tests database), each further one a file it made with its identity. Every
// name keeps its bytes, whatever the file system holds.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileIdentity.h"

namespace scarvon {

// A marker is a few short lines; anything longer is not one of ours.
inline constexpr std::size_t kSaveMarkerMaxBytes = 16384;

// What a save's marker says: its run file and copy, the folder as the row
// records it, the tests database the save records into (a marker of an older
// save names none), and the files it made, each with its identity as it was
// made.
struct SaveMarker {
    std::string runName, copyName, recordedFolder;
    bool namesDatabase = false;
    std::string databaseFolder; // empty: the save had no tests database
    // The database's name in its folder; empty where the marker names the
    // folder alone (the program folder's usual tests database).
    std::string databaseName;
    std::vector<std::pair<std::string, platform::FileIdentity>> made;
};

// The marker's first line: the run file and copy named in folder, and the
// tests database file the save records into (empty: none). With its line break.
std::string SaveMarkerHead(const std::string& runName, const std::string& copyName, const std::string& folder,
                           const std::string& databaseFile);
// The line a save adds for a file it made, named in its folder. With its line break.
std::string SaveMarkerMadeLine(const std::string& name, const platform::FileIdentity& identity);

// What reading a marker found. Read: a save's marker of this title in this
// folder. Damaged: no save's marker (cut short, a field missing or of another
// type, a name no save writes: one with a folder in it, ".."). NotItsOwn: a
// whole marker that names another folder or another title's files (a folder
// renamed or moved, a marker whose names an earlier program could not keep
// byte for byte): nothing in it can be matched here, so it and its files are
// kept as they are.
enum class SaveMarkerReading { Read, Damaged, NotItsOwn };

// What a marker of title in folder says, checked: its run file and copy are
// title's own (".zoz", then ".imd" or ".dat"), plain names of the folder,
// its recorded folder is that folder, its tests database absolute and the
// files it made its own names. Names are bytes, UTF-8 or not, as the file
// system holds them. The markers of the earlier kinds are read too: JSON
// records holding every name as text, and lines of "key=value" (the names
// whole however many blanks they hold). out is filled for Read and NotItsOwn.
SaveMarkerReading ReadSaveMarker(const std::string& text, const std::string& folder, const std::string& title,
                                 SaveMarker& out);
// Whether ReadSaveMarker reads text as title's marker in folder.
bool ParseSaveMarker(const std::string& text, const std::string& folder, const std::string& title,
                     SaveMarker& out);

} // namespace scarvon

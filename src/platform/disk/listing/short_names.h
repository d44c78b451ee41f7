// DOS short names for host entries.
//
// Every host entry is known to the program by a short name, NAME.EXT in upper case. A host
// name that is a valid short name once its letters are upper-cased keeps it, unless a name
// given before it in the same directory is the same without case; every other host name gets
// an alias formed the way long-name systems form them: the basis from the characters DOS
// allows (others become '_', dots and spaces dropped, the part after the last dot as the
// extension), shortened to make room for the smallest numeric tail ~1, ~2, ... that is still
// free in the directory. Names are given in the byte order of the host names.
//
// A directory keeps its names for the rest of the run: its NameRecords remember every name
// given, own names and aliases alike, with exactly the host name it was given to (an own name
// by its case, an alias by the host name's bytes). So a later listing gives every entry seen
// before the same name again, keeps the names of entries missing from it out of reach of
// newcomers, and names only the newcomers afresh. A name once given to a host
// name is that host name's, and no other's, until the drives are mapped afresh: a path the
// catalog took earlier never comes to name another file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/text.h"

namespace zelkor::platform {

// A short name packed into a number: the 8 name and 3 extension positions, each one of the
// 52 characters DOS allows or a blank. Equal names have equal codes; 0 is no name.
using ShortCode = std::uint64_t;
constexpr ShortCode kNoShortName = 0;

// The code of text when it is a valid short name once its ASCII letters are upper-cased
// (NAME or NAME.EXT with 1-8 and 1-3 allowed characters), else kNoShortName.
ShortCode shortCodeOf(std::string_view text);

// NAME.EXT (without the point when there is no extension).
BoundedText<12> shortNameText(ShortCode code);

// The 8 + 3 blank-padded fields the wildcard match compares.
void shortNameFields(ShortCode code, char fields[11]);

// The hash by which NameRecords find the alias records that may be a host name's. Two host
// names can share it; the record's host name bytes decide.
std::uint32_t hostNameHash(std::string_view hostName);

// Which characters of a host name that has the form of a short name are lower-case letters
// (bit k for the k-th character, the point not counted). With the short name it gives back
// the host name exactly, so an own name is remembered without a hash that two host names
// could share.
std::uint16_t lowerCaseMask(std::string_view hostName);

// Codes are split so that a record takes 12 bytes.
struct OwnNameRecord {
    std::uint32_t codeLow;
    std::uint32_t codeHigh;
    std::uint32_t lowerCase;  // lowerCaseMask of the host name
    ShortCode code() const { return (static_cast<ShortCode>(codeHigh) << 32) | codeLow; }
};

// An alias and where its host name is kept: at hostAt in the directory's aliasHosts, a
// length byte and then the name's bytes (host names are at most 255 bytes). A record takes
// 16 bytes, its host name one more than its length. The top bit of hostAt tells that the long-
// name services show the entry by this alias (see shownByAlias below).
struct AliasRecord {
    std::uint32_t hostHash;  // hostNameHash of the host name
    std::uint32_t hostAt;
    std::uint32_t codeLow;
    std::uint32_t codeHigh;
    static constexpr std::uint32_t kShownBit = 0x80000000u;
    ShortCode code() const { return (static_cast<ShortCode>(codeHigh) << 32) | codeLow; }
    std::uint32_t hostOffset() const { return hostAt & ~kShownBit; }
    bool shown() const { return (hostAt & kShownBit) != 0; }
};

struct NameRecords {
    std::vector<OwnNameRecord> ownNames;  // every host name that kept its own name
    std::vector<AliasRecord> aliases;     // every alias given in the directory
    std::vector<char> aliasHosts;         // the aliases' host names, one after another
    bool sorted = true;                   // own names by code, aliases by hash (done when looked up)
    bool anyShown = false;                // an alias has ever been shown (long-name services)
};

// A directory's records as it keeps them for the run: one block holding the own names, the
// aliases and the aliases' host names back to back, where the three vectors of NameRecords would
// cost 72 bytes beside them and two more blocks (a scan keeps a record set for every directory).
// A listing is named with a NameRecords made from it (unpack), which is kept again afterwards.
class KeptNameRecords {
public:
    bool empty() const { return !block_; }
    void keep(const NameRecords& records);  // replaces what was kept
    void unpack(NameRecords& records) const;
    std::size_t bytes() const;

private:
    // Words: own names (and the flags), aliases, host bytes; then the records and the host bytes.
    std::unique_ptr<std::uint32_t[]> block_;
};

// What the records hold on the heap, slack included.
std::size_t nameRecordBytes(const NameRecords& records);

// The host name the records gave the short name code to: an own name in its own case, an alias
// by its bytes (with shownAliasesOnly, only an alias the long-name services show); false when
// they gave it to none. For a name whose entry is gone from the directory since.
bool hostNameGiven(const NameRecords& records, ShortCode code, bool shownAliasesOnly, std::string& hostName);

// The host names of one listing, in byte order, handed over one at a time.
struct HostNameList {
    const void* context;
    std::size_t count;
    std::string_view (*nameAt)(const void* context, std::size_t index);
};

// Names every host name of a listing of one directory and adds what was newly given to the
// directory's records. codes[i] is the name of host name i; kNoShortName when no tail up to
// ~999999 is free (that entry cannot be named, so the listing leaves it out). With texts,
// (*texts)[i] is also shortNameText(codes[i]) for each entry named, made from the host name as
// the name is given, so that no code is taken apart again.
void giveShortNames(const HostNameList& names, NameRecords& records, std::vector<ShortCode>& codes,
                    std::vector<BoundedText<12>>* texts = nullptr);

// The long-name services name an entry by its host name, except where a long-name DOS could
// not: a host name holding '\\', '/', ':', '*', '?', '"', '<', '>', '|' or a byte below 32 is
// shown by its short name, as are the host names that clash with such a shown alias (below).
bool holdableLongName(std::string_view hostName);

// Which entries of a listing of one directory the long-name services show by their short names,
// given the codes giveShortNames gave them: every entry whose host name cannot be held, and every
// entry whose host name, read as a short name, is an alias shown for another entry of the
// directory now or earlier in the run (else two entries would answer to that name). The aliases
// shown are remembered in the records, so the choice holds for the rest of the run.
// byAlias[i] is 1 for entry i shown by its alias.
void chooseShownAliases(const HostNameList& names, const std::vector<ShortCode>& codes, NameRecords& records,
                        std::vector<std::uint8_t>& byAlias);

}  // namespace zelkor::platform

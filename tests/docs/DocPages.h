#ifndef DOCS_TEST_DOC_PAGES_H
#define DOCS_TEST_DOC_PAGES_H

// Reading the developer documentation the way its tests need it: the fenced
// blocks of a page with their info strings, the reference tables marked with
// an "api:" comment, and the runnable examples assembled from their blocks.
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace docs {

// One fenced block: the words of its info string and its text.
struct Block {
    std::string page;
    int line = 0;  // of the opening fence, from 1
    std::vector<std::string> words;
    std::string text;

    bool Has(const std::string& word) const;
    // The value of a "key=value" word, or "" when there is none.
    std::string Value(const std::string& key) const;
};

std::vector<Block> ReadBlocks(const std::string& page, const std::string& markdown);

// A link of a page outside code: its target as written ("page.md#anchor",
// "#anchor", "images/x.png", "https://...") and its line.
struct Link {
    std::string target;
    int line = 0;
};
std::vector<Link> ReadLinks(const std::string& markdown);

// The anchors of a page's headings, made as the common Markdown renderers
// make them: lower case, letters, digits, blanks, "-" and "_" kept, blanks
// turned into "-".
std::set<std::string> HeadingAnchors(const std::string& markdown);

// One documented name: kind, owner, name and, for constants, the value as
// written. Ordered so that sets of them compare and print readably.
struct ApiName {
    std::string kind, owner, name, value;
    bool operator<(const ApiName& o) const;
    bool operator==(const ApiName& o) const { return !(*this < o) && !(o < *this); }
    std::string Describe() const;
};

// Names in the reference tables: a comment line "<!-- api: KIND OWNER... -->"
// marks the table that follows; the first cell of every row holds the name in
// backticks (a function or handler is cut at its "("), the second cell of a
// constant row its value. Every name stands for each of the owners. Problems
// with the markup itself (a marker without a table, a row without a name) are
// added to errors.
std::set<ApiName> ReadReference(const std::string& markdown, std::vector<std::string>& errors);

// The code of the "Example" column of the reference tables, with its line.
std::vector<std::pair<int, std::string>> ReadReferenceExamples(const std::string& markdown);

// The tab-separated lines of `velmora --api`.
std::set<ApiName> ReadApiListing(const std::string& listing);

// A runnable example: the blocks of a page that carry "runnable" and the same
// "example=NAME".
struct Example {
    std::string name;
    std::string page;
    int line = 0;
    std::map<std::string, std::string> files;                 // package path -> text
    std::vector<std::pair<std::string, std::string>> copies;  // repository path -> package path
    std::string input;                                        // touch script, empty for none
    bool hasOutput = false;
    std::string output;     // the traces the page states
    long frames = 0;        // how long to play
    std::string shotFrame;  // the frame of the shot the page shows, or ""
    std::string shotImage;  // its picture, relative to docs/
    bool pack = false;      // also played from a package zip
    std::vector<std::string> errors;
};

// Test names and failures show an example by where it is.
void PrintTo(const Example& example, std::ostream* out);

// Groups the runnable blocks of all pages into examples. An example without a
// first document takes the "starter" example's, with the starter's other files
// (where it has none of that name) and copies.
std::vector<Example> CollectExamples(const std::vector<Block>& blocks);

}  // namespace docs

#endif

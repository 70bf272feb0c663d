/*
 * Turns Markdown text and a tab-separated name listing into plain records that tests can compare;
 * opening the files is left to the caller. Readers that report positions count lines from 1. A
 * line beginning with three backticks opens or closes fenced code: ReadBlocks keeps what lies
 * inside, while the link, heading and reference readers skip it. Runnable examples take two steps:
 * blocks from ReadBlocks, gathered over the pages, go to CollectExamples, which joins them by page
 * and name. No state is kept between calls.
 */
#include "DocPages.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace docs {

namespace {

// Empty pieces in the middle are kept, but one after a final separator is not: "a\n\nb\n" gives
// "a", "", "b". Line numbers rely on the first half of this, since a dropped blank line would
// shift the ones after it.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Removes blanks and tabs only. A string of nothing else returns early, because substr would throw
// with a start of npos.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool StartsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The cells of a table row "| a | b |", trimmed; empty for other lines. As
// in the renderers, only "\|" keeps a bar inside a cell, code spans do not.
std::vector<std::string> Cells(const std::string& line)
{
    std::string row = Trim(line);
    // A lone "|" is no row, while "||" is one with a single empty cell.
    if (row.size() < 2 || row.front() != '|')
        return {};
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < row.size(); ++i) {
        char c = row[i];
        if (c == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (c == '|') {
            // A cell is stored only when its closing bar is reached, so text after the last bar is
            // dropped: "| a | b" gives just "a".
            cells.push_back(Trim(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    return cells;
}

// Cells of dashes, colons and blanks pass, and so do empty cells. A line without cells does not,
// so a line that is no table row is never taken for a separator.
bool IsSeparatorRow(const std::vector<std::string>& cells)
{
    for (const std::string& c : cells) {
        if (c.find_first_not_of("-: ") != std::string::npos)
            return false;
    }
    return !cells.empty();
}

}  // namespace

bool Block::Has(const std::string& word) const
{
    for (const std::string& w : words) {
        if (w == word)
            return true;
    }
    return false;
}

// The "=" is part of the prefix, so the key "shot" does not match a word "shots=3". The first
// match wins, and "file=" with nothing after it looks the same to the caller as no such word.
std::string Block::Value(const std::string& key) const
{
    for (const std::string& w : words) {
        if (StartsWith(w, key + "="))
            return w.substr(key.size() + 1);
    }
    return "";
}

std::vector<Block> ReadBlocks(const std::string& page, const std::string& markdown)
{
    std::vector<Block> blocks;
    std::vector<std::string> lines = Split(markdown, '\n');
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!StartsWith(lines[i], "```"))
            continue;
        Block block;
        block.page = page;
        block.line = static_cast<int>(i + 1);
        block.words = Words(lines[i].substr(3));
        // Stops on the closing fence and leaves i there, so the outer loop steps past it instead
        // of reading it as the next opening. A fence that is never closed runs to the end of the
        // page and still yields a block. Each line gets its newline back, which lets the text be
        // compared with program output as it is.
        for (++i; i < lines.size() && !StartsWith(lines[i], "```"); ++i)
            block.text += lines[i] + "\n";
        blocks.push_back(block);
    }
    return blocks;
}

std::vector<Link> ReadLinks(const std::string& markdown)
{
    std::vector<Link> links;
    std::vector<std::string> lines = Split(markdown, '\n');
    bool inFence = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (StartsWith(line, "```")) {
            inFence = !inFence;
            continue;
        }
        if (inFence)
            continue;
        // Inline code is tracked within one line only; an unpaired backtick has no effect on the
        // next line.
        bool code = false;
        for (size_t k = 0; k < line.size(); ++k) {
            if (line[k] == '`')
                code = !code;
            // Only the "](" in the middle of a link is looked for, so images are found too. In
            // "[a](b)" it stands at k = 2, the ")" at 5, and the target is the one character at 4.
            if (code || line.compare(k, 2, "](") != 0)
                continue;
            size_t end = line.find(')', k + 2);
            if (end == std::string::npos)
                break;
            links.push_back(Link {line.substr(k + 2, end - k - 2), static_cast<int>(i + 1)});
            k = end;
        }
    }
    return links;
}

std::set<std::string> HeadingAnchors(const std::string& markdown)
{
    std::set<std::string> anchors;
    bool inFence = false;
    for (const std::string& line : Split(markdown, '\n')) {
        if (StartsWith(line, "```"))
            inFence = !inFence;
        if (inFence || !StartsWith(line, "#"))
            continue;
        size_t start = line.find_first_not_of('#');
        // A heading needs a blank after its hashes, so "#tag" is passed over. The trim below
        // removes that blank, which would otherwise put a "-" at the front of the anchor.
        if (start == std::string::npos || line[start] != ' ')
            continue;
        std::string anchor;
        for (char c : Trim(line.substr(start))) {
            // The character functions are undefined for negative values, which a plain char may
            // hold for bytes outside ASCII.
            unsigned char u = static_cast<unsigned char>(c);
            if (std::isalnum(u) || c == '-' || c == '_')
                anchor += static_cast<char>(std::tolower(u));
            else if (c == ' ')
                anchor += '-';
        }
        anchors.insert(anchor);
    }
    return anchors;
}

// The value takes part in the order, and equality is built on it, so a constant with another value
// is another entry in a set. That is how a wrong value in a table shows up as a difference.
bool ApiName::operator<(const ApiName& o) const
{
    if (kind != o.kind)
        return kind < o.kind;
    if (owner != o.owner)
        return owner < o.owner;
    if (name != o.name)
        return name < o.name;
    return value < o.value;
}

// Gives "global 'trace'" without an owner and "constant keycode 'A' = 65" with a value. The quotes
// make a trailing blank in a name visible.
std::string ApiName::Describe() const
{
    std::string s = kind + " " + (owner.empty() ? "" : owner + " ") + "'" + name + "'";
    if (!value.empty())
        s += " = " + value;
    return s;
}

std::set<ApiName> ReadReference(const std::string& markdown, std::vector<std::string>& errors)
{
    std::set<ApiName> names;
    std::vector<std::string> lines = Split(markdown, '\n');
    const std::string marker = "<!-- api:";
    bool inFence = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (StartsWith(lines[i], "```"))
            inFence = !inFence;
        std::string line = Trim(lines[i]);
        if (inFence || !StartsWith(line, marker))
            continue;
        size_t end = line.find("-->");
        // When "-->" is missing, end is npos and the substr runs to the end of the line; the check
        // below then rejects the marker.
        std::vector<std::string> words = Words(line.substr(marker.size(), end - marker.size()));
        const std::string where = "line " + std::to_string(i + 1);
        if (words.size() < 1 || end == std::string::npos) {
            errors.push_back(where + ": a marker needs a kind and ends with -->");
            continue;
        }
        const std::string kind = words[0];
        std::vector<std::string> owners(words.begin() + 1, words.end());
        // One empty owner makes the insert loop run once, and gives the same empty field that the
        // listing has for names without an owner.
        if (owners.empty())
            owners.push_back("");
        // The table starts at the next non-empty line.
        size_t j = i + 1;
        while (j < lines.size() && Trim(lines[j]).empty())
            ++j;
        if (j >= lines.size() || Cells(lines[j]).empty()) {
            errors.push_back(where + ": the marker is not followed by a table");
            continue;
        }
        bool header = true;
        for (; j < lines.size(); ++j) {
            std::vector<std::string> cells = Cells(lines[j]);
            if (cells.empty())
                break;
            // The first row is taken as the header whatever it holds; separator rows are skipped
            // wherever they stand.
            if (header || IsSeparatorRow(cells)) {
                header = false;
                continue;
            }
            const std::string row = "line " + std::to_string(j + 1);
            size_t open = cells[0].find('`');
            size_t close = open == std::string::npos ? open : cells[0].find('`', open + 1);
            if (close == std::string::npos) {
                errors.push_back(row + ": the first cell holds no name in backticks");
                continue;
            }
            // Taken exactly as written between the backticks, without a trim, because a key name
            // such as "CLEAR " ends in a blank that belongs to it.
            std::string name = cells[0].substr(open + 1, close - open - 1);
            std::string value;
            if (kind == "constant") {
                if (cells.size() < 2 || Trim(cells[1]).empty()) {
                    errors.push_back(row + ": a constant row needs its value in the second cell");
                    continue;
                }
                value = Trim(cells[1]);
            } else {
                // "SetX(x)" becomes "SetX"; without a "(" find returns npos and the whole name
                // stays.
                name = name.substr(0, name.find('('));
            }
            for (const std::string& owner : owners)
                names.insert(ApiName {kind, owner, name, value});
        }
        // The loop's own increment brings i back to the line that ended the table, which may
        // itself be the next marker.
        i = j - 1;
    }
    return names;
}

std::vector<std::pair<int, std::string>> ReadReferenceExamples(const std::string& markdown)
{
    std::vector<std::pair<int, std::string>> examples;
    std::vector<std::string> lines = Split(markdown, '\n');
    bool inFence = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (StartsWith(lines[i], "```"))
            inFence = !inFence;
        if (inFence || !StartsWith(Trim(lines[i]), "<!-- api:"))
            continue;
        size_t j = i + 1;
        while (j < lines.size() && Trim(lines[j]).empty())
            ++j;
        std::vector<std::string> header = Cells(j < lines.size() ? lines[j] : "");
        // The header's size stands for "no such column"; it also covers a marker with no table
        // after it, where both are 0. Such markers are passed over silently here, as ReadReference
        // reports them.
        size_t column = header.size();
        for (size_t c = 0; c < header.size(); ++c) {
            if (header[c] == "Example")
                column = c;
        }
        if (column == header.size())
            continue;
        for (++j; j < lines.size(); ++j) {
            std::vector<std::string> cells = Cells(lines[j]);
            if (cells.empty())
                break;
            if (IsSeparatorRow(cells) || cells.size() <= column)
                continue;
            const std::string& cell = cells[column];
            size_t open = cell.find('`');
            // Searches from the end, unlike the name lookup in ReadReference, so the code reaches
            // from the first backtick to the last. A single backtick gives close equal to open and
            // is ignored below.
            size_t close = open == std::string::npos ? open : cell.rfind('`');
            if (close != std::string::npos && close > open)
                examples.emplace_back(static_cast<int>(j + 1), cell.substr(open + 1, close - open - 1));
        }
    }
    return examples;
}

std::set<ApiName> ReadApiListing(const std::string& listing)
{
    std::set<ApiName> names;
    for (const std::string& line : Split(listing, '\n')) {
        if (line.empty())
            continue;
        // A trailing empty field is lost in the split: "global", "", "trace", "" comes back as
        // three fields. Hence the size check before each field.
        std::vector<std::string> fields = Split(line, '\t');
        ApiName n;
        n.kind = fields.size() > 0 ? fields[0] : "";
        n.owner = fields.size() > 1 ? fields[1] : "";
        n.name = fields.size() > 2 ? fields[2] : "";
        n.value = fields.size() > 3 ? fields[3] : "";
        names.insert(n);
    }
    return names;
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Example.
void PrintTo(const Example& example, std::ostream* out)
{
    *out << example.page << ":" << example.line << " example " << example.name;
}

std::vector<Example> CollectExamples(const std::vector<Block>& blocks)
{
    // Examples belong to their page; only the starter is shared by all pages.
    std::map<std::string, Example> byKey;
    // The map sorts by key; this list keeps the order in which the examples first appear.
    std::vector<std::string> order;
    std::string starterKey;
    for (const Block& block : blocks) {
        if (!block.Has("runnable"))
            continue;
        const std::string name = block.Value("example");
        const std::string key = block.page + "#" + name;
        const std::string where = block.page + ":" + std::to_string(block.line);
        if (!byKey.count(key)) {
            order.push_back(key);
            Example& e = byKey[key];
            e.name = name;
            e.page = block.page;
            e.line = block.line;
            if (name == "starter" && starterKey.empty())
                starterKey = key;
        }
        Example& e = byKey[key];
        if (name.empty()) {
            // The entry was already made under the key "page#", so the error has an example to
            // travel in and reaches the tests.
            e.errors.push_back(where + ": a runnable block names no example=");
            continue;
        }
        const std::string file = block.Value("file");
        if (!file.empty()) {
            e.files[file] = block.text;
        } else if (block.Has("copy")) {
            for (const std::string& line : Split(block.text, '\n')) {
                std::vector<std::string> w = Words(line);
                if (w.empty() || w[0] == "mkdir")
                    continue;
                // "cp a/b.png game/media/b.png" has three words and yields the pair "a/b.png" and
                // "media/b.png": the package folder's own name is cut at the first slash.
                size_t slash = w.size() == 3 ? w[2].find('/') : std::string::npos;
                if (w[0] != "cp" || slash == std::string::npos) {
                    e.errors.push_back(where + ": a copy block holds mkdir lines and \"cp FROM PACKAGE/PATH\" only");
                    continue;
                }
                e.copies.emplace_back(w[1], w[2].substr(slash + 1));
            }
        } else if (block.Has("input")) {
            e.input = block.text;
        } else if (block.Has("output")) {
            e.hasOutput = true;
            e.output = block.text;
            // A missing or non-numeric frames= gives 0, which the check below turns into an error.
            e.frames = std::strtol(block.Value("frames").c_str(), nullptr, 10);
            e.pack = block.Has("pack");
            const std::string shot = block.Value("shot");
            if (!shot.empty()) {
                // "30:images/a.png" gives frame "30" and image "images/a.png"; without a colon the
                // whole value is the frame and the image stays empty.
                size_t colon = shot.find(':');
                e.shotFrame = shot.substr(0, colon);
                e.shotImage = colon == std::string::npos ? "" : shot.substr(colon + 1);
            }
            if (e.frames <= 0)
                e.errors.push_back(where + ": an output block says how long to play (frames=N)");
        } else {
            // A runnable block of no other role is the clip script of a snippet.
            e.files["media/script/main.lua"] = block.text;
        }
    }
    std::vector<Example> examples;
    const Example* starter = starterKey.empty() ? nullptr : &byKey[starterKey];
    for (const std::string& key : order) {
        // A copy, so that filling in below leaves the stored starter unchanged for the examples
        // that follow.
        Example e = byKey[key];
        // The starter's document comes with the media it names.
        if (!e.files.count("velmora.bla") && starter && starter->files.count("velmora.bla")) {
            for (const auto& file : starter->files) {
                if (!e.files.count(file.first))
                    e.files[file.first] = file.second;
            }
            // The starter's copies go in front, so that when they are carried out in order, an
            // example's own copy to the same path comes later and replaces the starter's.
            e.copies.insert(e.copies.begin(), starter->copies.begin(), starter->copies.end());
        }
        examples.push_back(e);
    }
    return examples;
}

}  // namespace docs

// The words for people: the table of the kinds of finding, one row each, and the sentence of
// each finding as standard error shows it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "diagnosis/finding.h"

// What a fact of a finding holds, as JSON has it.
enum class FactType { Text, Whole, Number, Flag, Object, List, Any };

// A fact a kind of finding carries: its name, what it holds, and whether every finding of the
// kind carries it (`always`) or only some do.
struct FactKind {
    const char* name;
    FactType type;
    bool always = false;
};

// Where the report's page shows a finding among those of its part of the run (the trial, the
// long read, the settings...): with what was found, under what a program that names no back
// end gets, under the user's Python, or not at all (a line that says what the tool waits for).
enum class Section { Found, DefaultBackend, Python, Progress };

using Sentence = std::string (*)(const Facts&);

// One kind of finding, declared once: everything that shows a finding reads its row.
struct FindingKind {
    const char* id;     // "open.in-use"
    Sentence sentence;  // the words, made from the facts alone
    Section section;
    std::vector<FactKind> facts;
};

// Every kind of finding the tool makes, in the order of the run.
const std::vector<FindingKind>& findingKinds();

// The row of `id`; null for an identifier the tool does not make.
const FindingKind* findingKindOf(const std::string& id);

// The page's section of a finding of `id` (`Section::Found` for one the tool does not make).
Section sectionOf(const std::string& id);

// The sentence a person reads for `finding`, outside text as it came.
std::string sentenceOf(const Finding& finding);

// The words of `finding` without the program lines it gives (its "code" fact): what the page
// puts before the lines' blocks. The whole sentence of a finding that gives none.
std::string wordsOf(const Finding& finding);

// Writes `finding` as one "webcam-check: " line on `err`.
void writeFinding(std::ostream& err, const Finding& finding);

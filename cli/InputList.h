// The inputs of ombrel-decode in the order given: the names on the command
// line, then those of the --files-from list, read a line at a time as they
// are needed, so that no list is too long.
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <vector>

// An input as named.
struct TInputName {
    std::string Name;   // as given
    bool StandardInput; // "-" on the command line: raw PCM on standard input
};

class TInputList {
  public:
    // The names, then the lines of list ("-": standard input; "": none). Throws TInputError
    // when the list cannot be opened.
    TInputList(std::vector<std::string> names, const std::string &list);

    // The next input, or nullopt after the last. Every line of the list is a file's path ("-"
    // too); empty lines are passed over. Throws TInputError when the list cannot be read on.
    std::optional<TInputName> Next();

  private:
    std::vector<std::string> Names; // from the command line
    std::size_t NextName = 0;       // the first of Names not handed out yet
    std::string ListName;           // the list's name as given, "" for none
    std::ifstream ListFile;         // the list, when it is a file
    std::istream *List = nullptr;   // the list being read, or nullptr for none or at its end
};

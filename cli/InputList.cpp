// Names from the command line and from a list, one path a line.
#include "cli/InputList.h"

#include "cli/SoundInput.h"
#include "platform/text/QuotedName.h"

#include <cerrno>
#include <cstring>
#include <iostream>

TInputList::TInputList(std::vector<std::string> names, const std::string &list)
    : Names(std::move(names)), ListName(list) {
    if (list.empty())
        return;
    if (list == "-") {
        List = &std::cin;
        return;
    }
    ListFile.open(list);
    if (!ListFile)
        throw TInputError("cannot read the list " + QuotedName(list) + ": " + std::strerror(errno));
    List = &ListFile;
}

std::optional<TInputName> TInputList::Next() {
    if (NextName < Names.size()) {
        const std::string &name = Names[NextName++];
        return TInputName{name, name == "-"};
    }
    std::string line;
    while (List != nullptr && std::getline(*List, line)) {
        if (!line.empty())
            return TInputName{line, false};
    }
    if (List != nullptr && List->bad()) {
        throw TInputError("error reading the list " + (ListName == "-"
                                                           ? std::string("on standard input")
                                                           : QuotedName(ListName)));
    }
    List = nullptr;
    return std::nullopt;
}

// The modal message box. While it is open, posted messages go on being dispatched,
// so window procedures run nested inside the call that opened it.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

enum TMsgDlgType { mtWarning };
enum TMsgDlgBtn { mbOK };
constexpr int mrOk = 1;

// Shows the text in a modal warning box with the given buttons and waits until one is
// pressed; returns its result. HelpContext is accepted and unused. Throws EToolkitError
// when there is neither a display nor a script.
int MessageDlg(const std::string &text, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons,
               int helpContext);

// While set, MessageDlg shows no window: it calls the script with the box's text instead,
// and the script's return stands for pressing OK. The script may dispatch messages.
using TMessageDlgScript = std::function<void(const std::string &text)>;
void SetMessageDlgScript(TMessageDlgScript script);

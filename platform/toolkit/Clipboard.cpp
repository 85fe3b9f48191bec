// Incremental selection transfers, received as the X11 conventions describe them:
// the requestor deletes the property that announced INCR, the owner then writes
// the text part by part into it, each part read and deleted in turn, until an
// empty part ends it. Everything else about pastes stays with FLTK.
#include "platform/toolkit/Clipboard.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/x.H>

#include <X11/Xatom.h>

#include <chrono>
#include <string>

#include <poll.h>

// FLTK 1.3's widget that the paste under way goes to: the receiver that Fl::paste named.
extern Fl_Widget *fl_selection_requestor;

namespace {

// An owner that sends no further part within this time has given up.
constexpr auto PartTimeout = std::chrono::seconds(2);

struct TPropertyKey {
    Window Requestor;
    Atom Property;
};

Bool IsNewPart(Display *, XEvent *event, XPointer data) {
    const auto *key = reinterpret_cast<const TPropertyKey *>(data);
    return event->type == PropertyNotify && event->xproperty.window == key->Requestor &&
           event->xproperty.atom == key->Property && event->xproperty.state == PropertyNewValue;
}

// Waits for the owner's next part; false when none comes in time.
bool AwaitPart(const TPropertyKey &key) {
    const auto end = std::chrono::steady_clock::now() + PartTimeout;
    XEvent event;
    while (!XCheckIfEvent(fl_display, &event, IsNewPart,
                          reinterpret_cast<XPointer>(const_cast<TPropertyKey *>(&key)))) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd connection{ConnectionNumber(fl_display), POLLIN, 0};
        poll(&connection, 1, int(left.count()));
    }
    return true;
}

// Latin-1 text, as owners send the STRING type, in UTF-8.
std::string Utf8FromLatin1(const std::string &text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            utf8 += char(c);
        } else {
            utf8 += char(0xC0 | c >> 6);
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// Reads the whole transfer; false when the owner broke it off.
bool ReadParts(const TPropertyKey &key, std::string &text) {
    XDeleteProperty(fl_display, key.Requestor, key.Property); // asks for the first part
    XFlush(fl_display);
    bool latin1 = false;
    for (;;) {
        if (!AwaitPart(key))
            return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *part = nullptr;
        // Read and deleted in one request: the deletion asks for the next part.
        if (XGetWindowProperty(fl_display, key.Requestor, key.Property, 0, 0x1FFFFFFF, True,
                               AnyPropertyType, &type, &format, &count, &after, &part) != Success)
            return false;
        XFlush(fl_display);
        if (part != nullptr && format == 8)
            text.append(reinterpret_cast<const char *>(part), count);
        if (part != nullptr)
            XFree(part);
        if (count == 0)
            break; // the empty part ends the transfer
        latin1 = type == XA_STRING;
    }
    if (latin1)
        text = Utf8FromLatin1(text);
    return true;
}

int ReceiveIncrementally(void *xevent, void *) {
    const XEvent &event = *static_cast<const XEvent *>(xevent);
    if (event.type != SelectionNotify || event.xselection.property == None)
        return 0;
    const TPropertyKey key{event.xselection.requestor, event.xselection.property};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool incremental =
        XGetWindowProperty(fl_display, key.Requestor, key.Property, 0, 0, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        type == XInternAtom(fl_display, "INCR", False);
    if (data != nullptr)
        XFree(data);
    if (!incremental)
        return 0; // FLTK reads a text handed over at once correctly, whatever its size
    std::string text;
    if (ReadParts(key, text) && fl_selection_requestor != nullptr) {
        Fl::e_text = text.data();
        Fl::e_length = int(text.size());
        Fl::e_clipboard_type = Fl::clipboard_plain_text;
        const int current = Fl::e_number;
        fl_selection_requestor->handle(Fl::e_number = FL_PASTE);
        Fl::e_number = current;
        Fl::e_text = nullptr;
        Fl::e_length = 0;
    }
    return 1; // FLTK never sees the transfer
}

} // namespace

void ReceiveLargePastes() { Fl::add_system_handler(ReceiveIncrementally, nullptr); }

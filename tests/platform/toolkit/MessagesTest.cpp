// Messages posted from another thread reach the form's window procedure in the
// order posted: in ProcessMessages, in the blocking loop, inside a warning box.
#include <gtest/gtest.h>

#include "platform/toolkit/Dialogs.h"
#include "platform/toolkit/Forms.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr UINT TestMessage = 0x3C0;

class TRecorderForm : public TForm {
  public:
    TRecorderForm() : TForm("TRecorderForm", "object Recorder: TRecorderForm\nend") {}
    void WndProc(TMessage &message) override {
        if (message.Msg == TestMessage)
            Received.push_back(message.LParam);
        TForm::WndProc(message);
    }
    std::vector<LPARAM> Received; // UI thread only

  protected:
    void DeclareMembers(TFormMembers &) override {}
};

class PostedMessages : public ::testing::Test {
  protected:
    void SetUp() override { Application.CreateForm(Form); }
    void TearDown() override {
        SetMessageDlgScript(nullptr);
        Application.DestroyForms();
    }

    // Posts count messages numbered from 0, from a thread of its own.
    std::thread Poster(int count, std::chrono::milliseconds delay = {}) {
        HWND handle = Form->Handle();
        return std::thread([handle, count, delay] {
            std::this_thread::sleep_for(delay);
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(PostMessage(handle, TestMessage, 0, i));
        });
    }

    void ExpectInOrder(int count) {
        ASSERT_EQ(Form->Received.size(), std::size_t(count));
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(Form->Received[i], i);
    }

    TRecorderForm *Form = nullptr;
};

TEST_F(PostedMessages, ArriveInOrderThroughProcessMessages) {
    constexpr int count = 20000; // more than FLTK's own wake-up ring holds
    std::thread poster = Poster(count);
    while (Form->Received.size() < count)
        Application.ProcessMessages();
    poster.join();
    ExpectInOrder(count);
}

TEST_F(PostedMessages, WakeTheBlockingLoop) {
    std::thread poster = Poster(3, std::chrono::milliseconds(30));
    while (Form->Received.size() < 3)
        Application.HandleMessage(); // sleeps in the loop until a post wakes it
    poster.join();
    ExpectInOrder(3);
}

TEST_F(PostedMessages, AreDispatchedInsideAScriptedWarningBox) {
    constexpr int count = 500;
    std::string shown;
    std::size_t beforeBox = 0;
    SetMessageDlgScript([&](const std::string &text) {
        shown = text;
        beforeBox = Form->Received.size();
        std::thread poster = Poster(count);
        while (Form->Received.size() < count)
            Application.ProcessMessages();
        poster.join();
    });
    EXPECT_EQ(MessageDlg("Can`t open audio device !\nBusy", mtWarning, {mbOK}, 0), mrOk);
    EXPECT_EQ(shown, "Can`t open audio device !\nBusy");
    EXPECT_EQ(beforeBox, 0u);
    ExpectInOrder(count);
}

TEST_F(PostedMessages, ToAFormThatIsGoneAreRefusedOrDropped) {
    HWND handle = Form->Handle();
    ASSERT_TRUE(PostMessage(handle, TestMessage, 0, 1));
    Application.DestroyForms(); // the queued message finds no window and is dropped
    Application.ProcessMessages();
    EXPECT_FALSE(PostMessage(handle, TestMessage, 0, 2));
    Application.CreateForm(Form);
    EXPECT_NE(Form->Handle(), handle) << "a handle is never reused";
}

} // namespace

int main(int argc, char **argv) {
    unsetenv("DISPLAY"); // the queue and the loop need no display
    Application.Initialize();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

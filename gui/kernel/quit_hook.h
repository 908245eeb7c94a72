#pragma once
// Quit hooks: objects that a quit request asks before it goes on. A modal run links one that vetoes
// the quit while its dialog runs; the same list tells which boxes are pending. A hook links itself
// on construction and unlinks itself on destruction; its creator owns it (usually on the stack).
class GDialog;

class QuitHook {
public:
    QuitHook();
    virtual ~QuitHook();
    QuitHook(const QuitHook&) = delete;
    QuitHook& operator=(const QuitHook&) = delete;

    virtual GDialog* ownerDialog() { return nullptr; }
    virtual bool vetoQuit() { return false; }

    QuitHook* previous = nullptr;
    QuitHook* next = nullptr;
};

// Held on the stack by a command that runs modal windows one after another: a quit that comes
// between them waits for the command's end.
class QuitHold : public QuitHook {
public:
    bool vetoQuit() override { return true; }
};

QuitHook* firstQuitHook();
// True when a hook vetoes. A window's or a page's close waits meanwhile too: a modal run may work
// on it.
bool quitVetoed();

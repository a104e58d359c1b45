// Every wait of the game for a button or a key to come up or go down, by name.
//
// Each reads the mouse or the keyboard, pauses a few milliseconds (a key cuts no wait
// short) and reads again until its condition holds, sleeping between two reads until input
// comes, since nothing else can change what the next read finds. Which one a screen uses is
// behaviour:
// a pointer off the window reads as no button at all (mouseButtons -1), and only some
// waits let that end them.
#pragma once

namespace kb {

// Until the left button alone is no longer down: another button, none, or the pointer off
// the window ends it. Reads first, then pauses, every 2 ms.
void waitUntilLeftButtonReleased();

// Until no button is down over the window (mouseButtons 0); a pointer off the window keeps
// waiting. Reads first, then pauses, every 2 ms.
void waitUntilNoButtonDown();

// How a release wait spends a read that already finds its condition met.
enum class FirstRead {
    thenPause,        // pauses 2 ms after every read, the first included
    pauseOnlyIfHeld,  // returns at once when nothing is held on the first read
};

// Until no button is down or the pointer is off the window (mouseButtons 0 or -1).
void waitUntilNoButtonDownOrPointerAway(FirstRead first = FirstRead::thenPause);

// Until the left button alone is down (mouseButtons 1), read every 2 ms, or until Enter or
// Space is pressed, which counts once it is let go (takeFocusKey); Escape and the other keys
// do nothing.
void waitUntilLeftButtonAloneOrActKey();

// While Escape is held, every 2 ms; returns at once when it is up.
void waitWhileEscapeHeld();
// At least one 2 ms pause, then on while Escape is held.
void pauseThenWaitWhileEscapeHeld();

// While Enter is held, every 1 ms; returns at once when it is up.
void waitWhileEnterHeld();

// Enter as a field or a prompt takes it, by its key state: only a press that begins while
// the field is open counts, so an Enter held from before it opened has to be let go first.
class FreshEnter {
  public:
    FreshEnter();
    // True when Enter is down now and was seen up since the field opened (or up then).
    bool pressed();

  private:
    bool counts_;
};

// Takes every key waiting in the key buffer, 1 ms apart, until it is empty.
void discardPendingKeys();

}  // namespace kb

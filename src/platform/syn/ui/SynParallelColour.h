#pragma once

#include <functional>

class TSynMemo;

// Colours the text of a large page on several threads at once. Each thread takes a stretch of whole
// lines into an editor of its own that is never shown and colours it there with the memo's
// highlighter; the styles and line states then go into the memo's text on the GUI thread, stretch by
// stretch in the order of the text.
//
// A stretch is coloured as if the text started with it. That is the colouring the text gets there
// only where the highlighter's state at the stretch's start is the state it has at the start of a
// text (plain page text between tags, no script, comment or tag open): it is checked against the
// colours in the memo once the stretch before is in. A stretch that fails the check is left, with
// every stretch behind it, to the colouring in pieces on the GUI thread. Nothing more goes in once
// the text, the highlighter or its settings changed meanwhile, or the memo is gone.
namespace SynParallelColour {

// Starts colouring the memo's text from the start of the line where its colouring ends. `finished`
// runs on the GUI thread once the work is over, whether all, some or none of the colours went in.
// False, and `finished` never runs, when it did not start: the memo's highlighter is not one coloured
// so, too little of its text is uncoloured to be worth the threads, or a colouring is under way.
bool start(TSynMemo* memo, std::function<void()> finished);

// Whether a colouring started for the memo is not over yet.
bool running(const TSynMemo* memo);

} // namespace SynParallelColour

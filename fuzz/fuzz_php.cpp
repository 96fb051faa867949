// The PHP variable scanner on any text: each variable is reported once, in text order, as a "$name"
// of the text; the work grows with the text (bounded questions whether to go on); a scan told to stop
// ends at its next question; the scanner thread's whole-text pass agrees with the tokenizer.
#include "FuzzSupport.h"
#include "mainwindow/PhpVarTokenizer.h"
#include "mainwindow/SynScannerThread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text = fuzz::bytes(data, size);
    qsizetype last = -1;
    qint64 asked = 0;
    QList<QByteArray> vars;
    const bool done = PhpVarTokenizer::scan(
        text.constData(), text.size(),
        [&](qsizetype pos, qsizetype len) {
            FUZZ_CHECK(pos > last);
            FUZZ_CHECK(pos >= 0 && len >= 2 && pos + len <= text.size() && text[pos] == '$');
            last = pos;
            vars << text.mid(pos, len);
        },
        [&](qsizetype) { return ++asked > 0; });
    FUZZ_CHECK(done);
    // One question per few thousand steps and per variable: linear work.
    FUZZ_CHECK(asked <=
               qint64(vars.size()) + 64 + 8 * (text.size() / 4096 + 1) * (PhpVarTokenizer::MaxNesting + 1));
    FUZZ_CHECK(PhpVarTokenizer::variables(text) == vars);
    // Stopped at the first question, it ends there.
    int questions = 0;
    PhpVarTokenizer::scan(text.constData(), text.size(), {}, [&](qsizetype) { return ++questions < 1; });
    FUZZ_CHECK(questions <= 1);
    // The thread's pass counts the same distinct variables.
    const TScanResults results = TSynScannerThread::ScanText(text, 0);
    int total = 0;
    for (const TScanResult& r : results)
        total += r.count;
    FUZZ_CHECK(total == vars.size());
    return 0;
}

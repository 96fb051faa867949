/*
 * Scans from the lowest place, so a freed number is handed out again before any higher free one.
 */
#include "mainwindow/UntitledNumbers.h"

int TUntitledNumbers::Alloc() {
    int i = 0;
    while (i < m_bits.size() && m_bits[i])
        ++i;
    if (i == m_bits.size())
        m_bits.resize(m_bits.size() + 32, false);
    m_bits[i] = true;
    return i + 1;
}

void TUntitledNumbers::Free(int n) {
    if (n >= 1 && n <= m_bits.size())
        m_bits[n - 1] = false;
}

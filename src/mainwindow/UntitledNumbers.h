#pragma once
#include <QList>

// Numbers for untitled documents and console windows ("Unbenannt3", "Konsolenanwendung2"), drawn from
// one pool: the lowest free number, 1-based. Bit n-1 is set while n is in use; the set grows by 32
// places when every place is taken.
class TUntitledNumbers {
public:
    int Alloc();
    // Frees n; numbers outside 1..Capacity() are ignored.
    void Free(int n);
    bool InUse(int n) const { return n >= 1 && n <= m_bits.size() && m_bits[n - 1]; }
    int Capacity() const { return int(m_bits.size()); }

private:
    QList<bool> m_bits;
};

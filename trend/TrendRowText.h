#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "trend/TrendOutputFiles.h"

// The digits of 0 to 9999 for the trend rows, four bytes each, unused bytes zero.
struct STrendFourDigits
{
    char ach[40000];
    constexpr STrendFourDigits() : ach()
    {
        for (int n = 0; n < 10000; ++n) {
            const int nDigits = n < 10 ? 1 : (n < 100 ? 2 : (n < 1000 ? 3 : 4));
            for (int i = nDigits - 1, m = n; i >= 0; --i, m /= 10) {
                ach[4 * n + i] = static_cast<char>('0' + m % 10);
            }
        }
    }
};
inline constexpr STrendFourDigits kTrendFourDigits{};

// The CSV row and the ".out" row of a trend export, made side by side in two buffers that live
// for the whole export. The parameter cells are written in place into both rows at once (no
// text is copied from one row into the other), the names of the ".out" row are made once per
// export, and the date text is made again only when the day changes. A row is built from Start
// to Finish and then written.
class CTrendRowText
{
    // The room a cell's value is written in: the longest value text of a 32-bit sample,
    // "-214748364.8" (of the single-precision tenths of the 4100 values), has 12 characters.
    static constexpr std::size_t kNumberRoom = 24;
    static constexpr char kDigitPairs[] =
        "000102030405060708091011121314151617181920212223242526272829303132333435363738394041424344"
        "454647484950515253545556575859606162636465666768697071727374757677787980818283848586878889"
        "90919293949596979899";

    // The ".out" name of a cell, "<name>=", and the same padded with zeros to 32 bytes when it
    // fits, so that it is copied in one move.
    struct SCellName
    {
        std::string str;
        std::size_t nSize = 0; // of str
        char achShort[32] = {};
        bool bShort = false;
    };

public:
    // Writes the parameter cells of one row, one per name of SetCellNames and in their order:
    // "<value>," on the CSV row, "<name>=<value>," on the ".out" row. Cells past the last name
    // are not written. Every number here comes from 32 bits.
    class CCells
    {
    public:
        // The value text "--".
        void NoValue()
        {
            SPlace at;
            if (StartCell(at)) {
                at.pCsv[0] = at.pOut[0] = '-';
                at.pCsv[1] = at.pOut[1] = '-';
                EndCell(at, 2);
            }
        }
        // A whole number: "%u" / "%i".
        void Integer(std::int64_t nValue)
        {
            SPlace at;
            if (StartCell(at)) {
                at.pCsv[0] = at.pOut[0] = '-';
                const std::size_t nSign = nValue < 0 ? 1 : 0;
                const std::size_t nText =
                    nSign + WriteNumber(at.pCsv + nSign, at.pOut + nSign, Magnitude(nValue));
                EndCell(at, nText);
            }
        }
        // A value text made elsewhere, of at most kNumberRoom bytes (a longer one is cut).
        void Text(const std::string& str)
        {
            SPlace at;
            if (StartCell(at)) {
                const std::size_t nText = std::min(str.size(), kNumberRoom);
                std::memcpy(at.pCsv, str.data(), nText);
                std::memcpy(at.pOut, str.data(), nText);
                EndCell(at, nText);
            }
        }
        // nValue / 10^nDecimals (nDecimals 1 to 3) with nDecimals decimals: the text "%.*f"
        // gives for the quotient. It is exact, as the quotient has no more decimals than that:
        // the double nearest to it is far closer to it than half the last decimal.
        void Scaled(std::int64_t nValue, int nDecimals)
        {
            switch (nDecimals) {
            case 1:
                Scaled<1>(nValue);
                break;
            case 2:
                Scaled<2>(nValue);
                break;
            case 3:
                Scaled<3>(nValue);
                break;
            default:
                Integer(nValue);
                break;
            }
        }

    private:
        friend class CTrendRowText;
        // Where the value of a cell goes on each row. The writes go through these copies,
        // not the members, which a byte written could otherwise be taken to change.
        struct SPlace
        {
            char* pCsv;
            char* pOut;
        };

        CCells(const CTrendRowText& row, char* pCsv, char* pOut)
            : m_pName(row.m_vecCellNames.data()),
              m_pNameEnd(row.m_vecCellNames.data() + row.m_vecCellNames.size()), m_pCsv(pCsv),
              m_pOut(pOut)
        {}
        template <int nDecimals> void Scaled(std::int64_t nValue)
        {
            constexpr std::uint32_t nScale = nDecimals == 1 ? 10 : (nDecimals == 2 ? 100 : 1000);
            SPlace at;
            if (!StartCell(at)) {
                return;
            }
            const std::uint32_t nMagnitude = Magnitude(nValue);
            const std::uint32_t nWhole = nMagnitude / nScale;
            std::uint32_t nFraction = nMagnitude % nScale;
            at.pCsv[0] = at.pOut[0] = '-';
            const std::size_t nSign = nValue < 0 ? 1 : 0;
            const std::size_t nWholeEnd =
                nSign + WriteNumber(at.pCsv + nSign, at.pOut + nSign, nWhole);
            char* pCsv = at.pCsv + nWholeEnd;
            char* pOut = at.pOut + nWholeEnd;
            *pCsv++ = *pOut++ = '.';
            if (nDecimals == 3) {
                *pCsv++ = *pOut++ = static_cast<char>('0' + nFraction / 100);
                nFraction %= 100;
            }
            if (nDecimals == 1) {
                *pCsv = *pOut = static_cast<char>('0' + nFraction);
            } else {
                std::memcpy(pCsv, kDigitPairs + 2 * nFraction, 2);
                std::memcpy(pOut, kDigitPairs + 2 * nFraction, 2);
            }
            EndCell(at, nWholeEnd + 1 + nDecimals);
        }
        // Writes the name of the next cell on the ".out" row and finds where its value goes;
        // false when every cell is written.
        bool StartCell(SPlace& at) const
        {
            if (m_pName == m_pNameEnd) {
                return false;
            }
            at.pCsv = m_pCsv;
            at.pOut = m_pOut;
            if (m_pName->bShort) {
                std::memcpy(at.pOut, m_pName->achShort, sizeof m_pName->achShort);
            } else {
                std::memcpy(at.pOut, m_pName->str.data(), m_pName->str.size());
            }
            at.pOut += m_pName->nSize;
            return true;
        }
        // The value of nText bytes is in place: ',' behind it on both rows.
        void EndCell(const SPlace& at, std::size_t nText)
        {
            at.pCsv[nText] = at.pOut[nText] = ',';
            m_pCsv = at.pCsv + nText + 1;
            m_pOut = at.pOut + nText + 1;
            ++m_pName;
        }
        // Writes the decimal digits of n at both places: their count. Up to four bytes past
        // them may be written too, which the rest of the cell overwrites. The same bytes are
        // stored twice rather than copied, so that no store is read back at once.
        static std::size_t WriteNumber(char* pCsv, char* pOut, std::uint32_t n)
        {
            if (n < 10000) {
                std::memcpy(pCsv, kTrendFourDigits.ach + 4 * n, 4);
                std::memcpy(pOut, kTrendFourDigits.ach + 4 * n, 4);
                return DigitCount(n);
            }
            const std::size_t nDigits = DigitCount(n);
            pCsv += nDigits;
            pOut += nDigits;
            while (n >= 100) {
                const char* pPair = kDigitPairs + 2 * (n % 100);
                pCsv -= 2;
                pOut -= 2;
                std::memcpy(pCsv, pPair, 2);
                std::memcpy(pOut, pPair, 2);
                n /= 100;
            }
            if (n >= 10) {
                std::memcpy(pCsv - 2, kDigitPairs + 2 * n, 2);
                std::memcpy(pOut - 2, kDigitPairs + 2 * n, 2);
            } else {
                pCsv[-1] = pOut[-1] = static_cast<char>('0' + n);
            }
            return nDigits;
        }
        static std::uint32_t Magnitude(std::int64_t n)
        {
            return static_cast<std::uint32_t>(n < 0 ? 0 - static_cast<std::uint64_t>(n)
                                                    : static_cast<std::uint64_t>(n));
        }
        static std::size_t DigitCount(std::uint32_t n)
        {
            if (n < 10000) {
                return n < 100 ? (n < 10 ? 1 : 2) : (n < 1000 ? 3 : 4);
            }
            std::size_t nDigits = 5;
            for (std::uint32_t nLimit = 100000; nDigits < 10 && n >= nLimit; nLimit *= 10) {
                ++nDigits;
            }
            return nDigits;
        }

        const SCellName* m_pName;
        const SCellName* m_pNameEnd;
        char* m_pCsv;
        char* m_pOut;
    };

    // The parameter names of the cells of every row, in their order.
    void SetCellNames(const std::vector<std::string>& vecNames);

    // Starts both rows with the date and time cells "MM/DD/YYYY,HH:MM:SS,".
    void Start(const SRowTime& t);
    // Both rows go on with a text of their own.
    void Append(const std::string& strCsv, const std::string& strOut)
    {
        Put(m_csv, strCsv.data(), strCsv.size());
        Put(m_out, strOut.data(), strOut.size());
    }
    // The parameter cells go next: written through the writer, then ended with EndCells.
    CCells BeginCells()
    {
        return CCells(*this, Room(m_csv, m_nCellsCsvRoom), Room(m_out, m_nCellsOutRoom));
    }
    void EndCells(const CCells& cells)
    {
        m_csv.nSize = static_cast<std::size_t>(cells.m_pCsv - m_csv.vec.data());
        m_out.nSize = static_cast<std::size_t>(cells.m_pOut - m_out.vec.data());
    }
    // Ends both rows with a line feed.
    void Finish()
    {
        Put(m_csv, "\n", 1);
        Put(m_out, "\n", 1);
    }

    const char* CsvData() const { return m_csv.vec.data(); }
    std::size_t CsvSize() const { return m_csv.nSize; }
    const char* OutData() const { return m_out.vec.data(); }
    std::size_t OutSize() const { return m_out.nSize; }

private:
    struct SBuffer
    {
        std::vector<char> vec;
        std::size_t nSize = 0;
    };
    // Room for nCount more bytes at the end of the row.
    static char* Room(SBuffer& buffer, std::size_t nCount)
    {
        if (buffer.nSize + nCount > buffer.vec.size()) {
            buffer.vec.resize(2 * (buffer.nSize + nCount));
        }
        return buffer.vec.data() + buffer.nSize;
    }
    static void Put(SBuffer& buffer, const char* p, std::size_t n)
    {
        std::memcpy(Room(buffer, n), p, n);
        buffer.nSize += n;
    }

    SBuffer m_csv;
    SBuffer m_out;
    std::vector<SCellName> m_vecCellNames;
    // The most the cells of one row can take on each row.
    std::size_t m_nCellsCsvRoom = 0;
    std::size_t m_nCellsOutRoom = 0;
    // The date cell "MM/DD/YYYY," of the day m_nDateKey stands for.
    std::int64_t m_nDateKey = -1;
    std::string m_strDate;
};

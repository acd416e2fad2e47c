#pragma once

#include <array>
#include <memory>
#include <string>

#include "instrument/ConfigFileOwner.h"
#include "instrument/InstrumentFamily.h"
#include "instrument/ValueTypes.h"

// An instrument with the families' value types and profile allowance and nothing else: what
// the configuration loader asks of an instrument, without connections or folders.
class CConfigTestInstrument : public CInstrument
{
public:
    int GetTypeIndex(const std::string& strName) override { return ValueTypeIndex(strName); }
    bool IsProfileAllowed(const std::string& strTypeName, int nCount, int* pnMax) override
    {
        return FamilyProfileAllowed(strTypeName, nCount, pnMax);
    }
};

// The loader's owner as the main window serves it: one instrument per family, created on first
// use; the window's module-tab table; lines cut at their first line feed or backspace.
class CConfigTestOwner : public CConfigFileOwner
{
public:
    CInstrument* GetInstrument(const std::string& strCodename) override
    {
        const int nFamily = FamilyIndex(strCodename);
        if (nFamily < 0) {
            return nullptr;
        }
        std::unique_ptr<CInstrument>& pSlot = m_apInstruments[static_cast<std::size_t>(nFamily)];
        if (!pSlot) {
            pSlot = CreateInstrument(strCodename);
            pSlot->m_strFamily = strCodename;
        }
        return pSlot.get();
    }
    std::string GetTabName(const std::string& strKey) override
    {
        return LookupModuleTabName(strKey);
    }
    void StripControlChars(std::string& strLine) override { CutAtControlChars(strLine); }

    virtual std::unique_ptr<CInstrument> CreateInstrument(const std::string& /*strCodename*/)
    {
        return std::make_unique<CConfigTestInstrument>();
    }

    CInstrument* Instrument(const std::string& strCodename) const
    {
        const int nFamily = FamilyIndex(strCodename);
        return nFamily < 0 ? nullptr : m_apInstruments[static_cast<std::size_t>(nFamily)].get();
    }

    std::array<std::unique_ptr<CInstrument>, kFamilyCount> m_apInstruments;
};

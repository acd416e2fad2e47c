// Loads arbitrary bytes as "ZOKT.cfg" and checks the model invariants the rest of the tool
// relies on: at most ten profile types, counts that equal the list sizes, and every type's
// name where its index says.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "instrument/ConfigFileLoader.h"
#include "tests/instrument/ConfigTestOwner.h"

namespace {

// Answers every box; the loader shows them on a window it does not own.
class CSilentWindow : public COwnerWindow
{
public:
    void SendStatus(const std::string&) override {}
    void PostStatus(const std::string&) override {}
    void SetProgressRange(int) override {}
    void SetProgressPos(int) override {}
    int MessageBox(const std::string&, const std::string&, EMessageIcon, EMessageButtons) override
    {
        return ID_OK;
    }
    bool BrowseForFolder(const std::string&, std::string&) override { return false; }
    bool ChooseFile(bool, const std::string&, const std::string&, std::string&) override
    {
        return false;
    }
};

void Check(bool bHolds)
{
    if (!bHolds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CSilentWindow wnd;
    CConfigTestOwner owner;
    CConfigFileLoader loader(owner, &wnd);
    const bool bLoaded =
        loader.LoadConfigText("ZOKT.cfg", std::string(reinterpret_cast<const char*>(pData), nSize));
    Check(!bLoaded || loader.m_pInstrument != nullptr);
    for (const auto& pInstrument : owner.m_apInstruments) {
        if (!pInstrument) {
            continue;
        }
        Check(pInstrument->m_nProfileTypes >= 0 &&
              pInstrument->m_nProfileTypes <= CInstrument::kMaxProfileTypes);
        Check(pInstrument->m_listProfileTypeNames.size() ==
              static_cast<std::size_t>(pInstrument->m_nProfileTypes));
        for (int i = 0; i < pInstrument->m_nProfileTypes; ++i) {
            const CProfileType& type = pInstrument->m_aProfileTypes[static_cast<std::size_t>(i)];
            Check(type.m_strName ==
                  pInstrument->m_listProfileTypeNames[static_cast<std::size_t>(i)]);
            Check(type.m_nControls == static_cast<int>(type.m_pControls.size()));
            Check(type.m_nSysVars == static_cast<int>(type.m_pSysVars.size()));
            for (const auto& pControl : type.m_pSysVars) {
                Check(pControl->m_nKind == KIND_SYSVAR);
            }
        }
    }
    return 0;
}

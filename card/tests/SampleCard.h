#pragma once
// A member card that passes every check, as a 1K dump, for the decode tests and kxcard's: the
// issued card of a record, with access to its sectors for spoiling it.

#include <cstdint>
#include <span>

#include "card/CardDump.h"
#include "card/MemberCardLayout.h"

namespace kx::test {

struct SampleCard {
    CardDump dump{};

    std::span<uint8_t, 32> Sector0() { return Sector<32>(card_layout::kSector0FirstBlock); }
    std::span<uint8_t, 48> Sector2() { return Sector<48>(card_layout::kSector2FirstBlock); }
    std::span<uint8_t, 48> Sector4() { return Sector<48>(card_layout::kSector4FirstBlock); }
    // Writes the value block, in value-block format.
    void SetValue(int block, uint32_t value);

    // Sets the three check bytes to match the data, as an issuer would.
    void Seal();

  private:
    template <std::size_t N>
    std::span<uint8_t, N> Sector(int firstBlock) {
        return std::span<uint8_t, N>(dump.data() + firstBlock * kCardBlockSize, N);
    }
};

// The record GoodSampleCard holds.
TMemberRecord GoodSampleRecord();

// Serial 1A2B3C4D; CerNO "110101198507150011", MemberName "张三", CerType 2, MemberSex 1,
// CerNewAddr "北京市海淀区", MobilePhone "013800138000", MemBirthday "1985-07-15",
// StoreMoney 12345, MemberPoints 678.
SampleCard GoodSampleCard();

}  // namespace kx::test

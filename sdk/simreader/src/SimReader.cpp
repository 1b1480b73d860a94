/*
 * Simulates a card reader through sessions named by handles, each with its own card state. Request
 * moves Idle to Ready by loading the dump on the reader, Anticollision and Select make it Active,
 * and authentication, reads, writes and value changes need Active. Every card operation goes
 * through OnCard, which first re-reads the card file and the dump, so a card taken off or placed
 * again drops the session to Idle. The first open session holds the reader lock file and the last
 * close releases it.
 */
#include "simreader/SimReader.h"

#include "simreader/DumpFile.h"

namespace kx::sim {

int32_t SimReader::Open() {
    // Without its folder the reader holds no card and has nothing to share.
    std::error_code error;
    // Only the first session takes the reader lock; later sessions share that hold, and a lock
    // held elsewhere gives kBusyReader.
    if (sessions_.empty() && std::filesystem::is_directory(folder_.Path(), error)) {
        auto hold = std::make_unique<FileLock>(folder_.ReaderLockFile(), busyWait_);
        if (!hold->Held()) {
            return kBusyReader;
        }
        hold_ = std::move(hold);
    }
    // Handles are the smallest free number from 1: with 1 and 2 open the next is 3, and after
    // closing 1 the next Open reuses 1.
    int32_t handle = 1;
    while (sessions_.contains(handle)) {
        ++handle;
    }
    sessions_.emplace(handle, Session{});
    return handle;
}

SimReader::Session* SimReader::Find(int32_t handle) {
    const auto found = sessions_.find(handle);
    return found == sessions_.end() ? nullptr : &found->second;
}

SimStatus SimReader::Close(int32_t handle) {
    // An unknown handle erases nothing and reports kBadHandle.
    if (sessions_.erase(handle) != 1) {
        return kBadHandle;
    }
    if (sessions_.empty()) {
        // The last session releases the reader lock taken in Open.
        hold_.reset();
    }
    return kOk;
}

SimStatus SimReader::Beep(int32_t handle) const {
    return sessions_.contains(handle) ? kOk : kBadHandle;
}

SimStatus SimReader::Refresh(Session& session) {
    // The dump is re-read and the card file compared with the presentation seen at Request; a
    // changed path or stamp, a card taken off or an unreadable dump all end the session's card
    // with kNoCard.
    const auto bytes = session.presentation ? ReadDump(session.presentation->dump) : std::nullopt;
    if (!bytes || folder_.CardOnReader() != session.presentation) {
        session.state = CardState::Idle;
        session.presentation.reset();
        session.card.reset();
        return kNoCard;
    }
    // The card object stays but takes the dump's current bytes, so bytes written since by this or
    // another session are seen.
    session.card->ReplaceBytes(*bytes);
    return kOk;
}

SimStatus SimReader::Request(int32_t handle) {
    Session* session = Find(handle);
    if (session == nullptr) {
        return kBadHandle;
    }
    // Every request starts from Idle, so even a failed request drops a selected card.
    session->state = CardState::Idle;
    session->card.reset();
    session->presentation = folder_.CardOnReader();
    // A placement this session halted is ignored until the card file changes; a new placing
    // carries a new stamp and so compares unequal.
    if (!session->presentation || session->presentation == session->halted) {
        session->presentation.reset();
        return kNoCard;
    }
    const auto bytes = ReadDump(session->presentation->dump);
    if (!bytes) {
        session->presentation.reset();
        return kNoCard;
    }
    session->card.emplace(*bytes);
    session->state = CardState::Ready;
    return kOk;
}

template <typename Op>
SimStatus SimReader::OnCard(int32_t handle, CardState required, Op op) {
    Session* session = Find(handle);
    if (session == nullptr) {
        return kBadHandle;
    }
    if (session->state != required) {
        return kNotSelected;
    }
    if (const SimStatus status = Refresh(*session); status != kOk) {
        return status;
    }
    return op(*session);
}

SimStatus SimReader::Anticollision(int32_t handle, uint32_t& serial) {
    return OnCard(handle, CardState::Ready, [&](Session& session) {
        serial = session.card->Serial();
        return kOk;
    });
}

SimStatus SimReader::Select(int32_t handle, uint32_t serial) {
    return OnCard(handle, CardState::Ready, [&](Session& session) {
        // A wrong serial leaves the session Ready, so Select can be tried again.
        if (session.card->Serial() != serial) {
            return kNoCard;
        }
        session.state = CardState::Active;
        return kOk;
    });
}

// Runs request, anticollision and select in one call; the first failing status is returned, and
// serial is written only when all three succeed.
SimStatus SimReader::SelectCard(int32_t handle, uint32_t& serial) {
    uint32_t found = 0;
    SimStatus status = Request(handle);
    if (status == kOk) {
        status = Anticollision(handle, found);
    }
    if (status == kOk) {
        status = Select(handle, found);
    }
    if (status == kOk) {
        serial = found;
    }
    return status;
}

SimStatus SimReader::LoadKey(int32_t handle, std::optional<KeyType> keyType, int sector,
                             const Key& key) {
    Session* session = Find(handle);
    if (session == nullptr) {
        return kBadHandle;
    }
    if (!keyType || sector < 0 || sector >= kSectorCount) {
        return kBadArgument;
    }
    // Keys need no card and are kept per key type and sector; loading again overwrites, and Halt
    // or a new card leaves them in place.
    session->keys[{*keyType, sector}] = key;
    return kOk;
}

SimStatus SimReader::Authenticate(int32_t handle, std::optional<KeyType> keyType, int sector) {
    // Arguments are checked before OnCard, but an unknown handle still takes precedence over a bad
    // argument.
    if (!keyType || sector < 0 || sector >= kSectorCount) {
        return Find(handle) == nullptr ? kBadHandle : kBadArgument;
    }
    return OnCard(handle, CardState::Active, [&](Session& session) {
        // kNoKey follows when LoadKey was never called for this key type and sector.
        const auto key = session.keys.find({*keyType, sector});
        if (key == session.keys.end()) {
            return kNoKey;
        }
        const SimStatus status = session.card->Authenticate(*keyType, sector, key->second);
        if (status != kOk) {
            // A card that fails authentication falls back to idle and must be selected again.
            session.state = CardState::Idle;
        }
        return status;
    });
}

SimStatus SimReader::Read(int32_t handle, int block, Block& data) {
    return OnCard(handle, CardState::Active,
                  [&](Session& session) { return session.card->Read(block, data); });
}

SimStatus SimReader::ReadValue(int32_t handle, int block, uint32_t& value) {
    return OnCard(handle, CardState::Active, [&](Session& session) {
        int32_t stored = 0;
        const SimStatus status = session.card->ReadValue(block, stored);
        if (status == kOk) {
            // The signed value is handed back as its bit pattern: -1 becomes 4294967295.
            value = static_cast<uint32_t>(stored);
        }
        return status;
    });
}

template <typename Change>
SimStatus SimReader::ChangeValue(int32_t handle, Change change) {
    // Held from OnCard's fresh load of the dump to the rename of the changed one.
    const FileLock lock(folder_.DumpLockFile());
    return OnCard(handle, CardState::Active, [&](Session& session) {
        // The change works on a copy; the session's card is updated only after the dump is
        // written, so a refused change or failed write leaves both as they were.
        MifareCard changed = *session.card;
        if (const SimStatus status = change(changed); status != kOk) {
            return status;
        }
        // Without the dump lock the write is refused even though the change itself succeeded.
        if (!lock.Held() || !WriteDump(session.presentation->dump, changed.Bytes())) {
            return kStorageError;
        }
        *session.card = changed;
        return kOk;
    });
}

SimStatus SimReader::Decrement(int32_t handle, int block, uint32_t amount) {
    return ChangeValue(handle, [&](MifareCard& card) { return card.Decrement(block, amount); });
}

SimStatus SimReader::Increment(int32_t handle, int block, uint32_t amount) {
    return ChangeValue(handle, [&](MifareCard& card) { return card.Increment(block, amount); });
}

SimStatus SimReader::Write(int32_t handle, int block, const Block& data) {
    return ChangeValue(handle, [&](MifareCard& card) { return card.Write(block, data); });
}

SimStatus SimReader::Halt(int32_t handle) {
    return OnCard(handle, CardState::Active, [&](Session& session) {
        // Remembering the presentation keeps a later Request from waking the same card until it is
        // placed again.
        session.halted = session.presentation;
        session.state = CardState::Idle;
        session.card.reset();
        session.presentation.reset();
        return kOk;
    });
}

}  // namespace kx::sim

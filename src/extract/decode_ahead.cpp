// Worker threads decoding the entries of a run ahead of their turn.
#include "extract/decode_ahead.h"

#include <cstring>
#include <new>

#include "arjengine.h"
#include "decode/decoder.h"
#include "decode/fastest_decoder.h"
#include "decode/huffman_decoder.h"
#include "extract/output_path.h"
#include "platform/allocator.h"
#include "platform/crc32.h"
#include "platform/file_attributes.h"
#include "platform/file_io.h"
#include "platform/file_system.h"

namespace arj {

// What a worker decodes with: its own decoder, its own handle on the
// archive and a buffer for testing stored entries.
struct AheadWorkerTools {
    Decoder* TheDecoder = nullptr;
    FileHandle Archive = InvalidHandle;
    uint8_t* Scratch = nullptr;
    OutputFolder Folder;  // the folder of the last file written ahead, kept for the next
};

namespace {

// Jobs the workers may be ahead of the calling thread, per worker: enough
// that a run of small files keeps every worker busy while one large one is
// handed on.
constexpr uint64_t SlotsPerWorker = 8;
constexpr int32_t StoredTestChunk = 65536;

int32_t AppendDecoded(void* context, const uint8_t* data, int32_t size) {
    DecodedEntry& job = *static_cast<DecodedEntry*>(context);
    if (size < 0 || size > job.Capacity - job.Length) return -1;
    std::memcpy(job.Data + job.Length, data, static_cast<size_t>(size));
    job.Length += size;
    return size;
}

uint32_t StopRequested(void* context, const TransferState&) {
    return static_cast<std::atomic<bool>*>(context)->load() ? StatusCancelled : StatusOk;
}

}  // namespace

bool DecodesAhead(const RunList& list, int32_t index) {
    const RunEntry& run = list.Entries[index];
    if (run.Partial != 0 || run.PieceFlags != 0 || run.Volume != 0 || run.Garbled != 0 || run.Damaged != 0)
        return false;
    if (run.Method > 4 || run.OriginalSize > AheadEntryLimit || run.CompressedSize > INT32_MAX) return false;
    // A stored entry claiming more than its data fails at once at its turn.
    if (run.Method == 0 && run.OriginalSize > run.CompressedSize) return false;
    if (run.HeaderLength < 0 || static_cast<int64_t>(run.HeaderPos) + run.HeaderLength > INT32_MAX) return false;
    if ((run.Attributes & AttrDirectory) != 0) return false;
    return run.NameLength == 0 || list.Names[run.NameStart + run.NameLength - 1] != '\\';
}

bool WorkersCanHelp(const RunList& list) {
    int32_t ahead = 0;
    for (int32_t i = 0; i < list.Count && ahead < 2; ++i) ahead += DecodesAhead(list, i) ? 1 : 0;
    return ahead >= 2;
}

void DecodeAhead::Start(const ArchiveFile& archive, const RunList& list, int32_t threads, bool testing,
                        const AheadOutput* output) {
    list_ = &list;
    archivePath_ = archive.Path;
    testing_ = testing;
    writing_ = false;
    if (threads > MaxEngineThreads) threads = MaxEngineThreads;
    // No more workers than entries to take ahead.
    int32_t ahead = 0;
    for (int32_t i = 0; i < list.Count && ahead < threads; ++i) ahead += DecodesAhead(list, i) ? 1 : 0;
    if (threads > ahead) threads = ahead;
    if (threads < 2) return;
    slotCount_ = SlotsPerWorker * static_cast<uint64_t>(threads);
    slots_ = static_cast<DecodedEntry*>(EngineAllocZeroed(sizeof(DecodedEntry) * slotCount_));
    ready_ = static_cast<bool*>(EngineAllocZeroed(sizeof(bool) * slotCount_));
    if (slots_ == nullptr || ready_ == nullptr) {
        Stop();
        return;
    }
    if (output != nullptr && !testing) {
        folders_ = static_cast<OutputFolder*>(EngineAlloc(sizeof(OutputFolder) * slotCount_));
        if (folders_ != nullptr) {
            for (uint64_t i = 0; i < slotCount_; ++i) {
                slots_[i].Folder = new (&folders_[i]) OutputFolder();
                slots_[i].File = InvalidHandle;
            }
            CopyString(outputPath_, output->OutputPath, sizeof outputPath_);
            CopyString(basePath_, output->BasePath, sizeof basePath_);
            pathMode_ = output->PathMode;
            writing_ = true;
        }
    }
    // The workers the system gives; with none, every entry at its turn.
    while (workerCount_ < threads && StartWorkerThread(workers_[workerCount_], RunWorker, this)) ++workerCount_;
}

void DecodeAhead::RunWorker(void* pipeline) { static_cast<DecodeAhead*>(pipeline)->WorkerLoop(); }

void DecodeAhead::WorkerLoop() {
    AheadWorkerTools tools;
    tools.TheDecoder = static_cast<Decoder*>(EngineAllocZeroed(sizeof(Decoder)));
    tools.Archive = OpenFile(archivePath_, "r");
    if (testing_) tools.Scratch = static_cast<uint8_t*>(EngineAlloc(StoredTestChunk));
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        while (!stop_.load() && scan_ < list_->Count && claimed_ >= taken_ + slotCount_) {
            ++ringWaiters_;
            slotFree_.wait(hold);
            --ringWaiters_;
        }
        if (stop_.load()) break;
        while (scan_ < list_->Count && !DecodesAhead(*list_, scan_)) ++scan_;
        if (scan_ >= list_->Count) break;
        const int32_t index = scan_++;
        const uint64_t sequence = claimed_++;
        const uint64_t slot = sequence % slotCount_;
        DecodedEntry& job = slots_[slot];
        job.Index = index;
        job.Usable = false;
        ready_[slot] = false;
        // The entry the calling thread waits for always goes ahead, so the
        // bound never stalls it.
        const RunEntry& run = list_->Entries[index];
        const int64_t held = testing_ || run.OriginalSize == 0 ? 0
                             : static_cast<int64_t>(run.OriginalSize) + (run.Method != 0 ? DecodeWindowSize : 0);
        ++heldWaiters_;
        heldFreed_.wait(hold, [&] { return stop_.load() || sequence == taken_ || heldBytes_ + held <= AheadHeldLimit; });
        --heldWaiters_;
        job.Held = held;
        heldBytes_ += held;
        hold.unlock();
        if (!stop_.load()) DecodeJob(job, tools);
        // Written ahead, the file needs its bytes no more.
        const bool prepared = writing_ && !stop_.load() && PrepareJob(job, tools);
        if (prepared) {
            EngineFree(job.Data);
            job.Data = nullptr;
        }
        hold.lock();
        if (prepared) {
            heldBytes_ -= job.Held;
            job.Held = 0;
            if (heldWaiters_ > 0) heldFreed_.notify_all();
        }
        ready_[slot] = true;
        if (sequence == taken_) jobDone_.notify_one();
    }
    hold.unlock();
    CloseOutputFolder(&tools.Folder);
    CloseFile(tools.Archive);
    EngineFree(tools.Scratch);
    EngineFree(tools.TheDecoder);
}

void DecodeAhead::DecodeJob(DecodedEntry& job, AheadWorkerTools& tools) {
    const RunEntry& run = list_->Entries[job.Index];
    job.Status = StatusOk;
    job.Crc = 0xFFFFFFFFu;
    job.FullBytes = 0;
    job.Length = 0;
    job.Data = nullptr;
    job.Capacity = 0;
    job.Prepared = false;
    // The hold of the slot's last prepared file goes with its new job.
    if (job.Folder != nullptr) CloseOutputFolder(job.Folder);
    if (tools.TheDecoder == nullptr || tools.Archive == InvalidHandle || (testing_ && tools.Scratch == nullptr)) return;
    const int32_t dataPos = static_cast<int32_t>(run.HeaderPos + static_cast<uint32_t>(run.HeaderLength));
    const int32_t original = static_cast<int32_t>(run.OriginalSize);
    if (!testing_ && original > 0) {
        // The last match of a stream may run past its size; what runs
        // further is the calling thread's to find.
        job.Capacity = run.Method == 0 ? original : original + DecodeWindowSize;  // as counted in WorkerLoop
        job.Data = static_cast<uint8_t*>(EngineAlloc(static_cast<size_t>(job.Capacity)));
        if (job.Data == nullptr) return;
    }
    if (run.Method == 0) {
        uint32_t crc = 0xFFFFFFFFu;
        if (!testing_) {
            if (original > 0) {
                if (ReadBytesAt(tools.Archive, dataPos, job.Data, original) != original) return;
                crc = UpdateCrc32(crc, job.Data, static_cast<size_t>(original));
            }
            job.Length = original;
        } else {
            for (int32_t done = 0; done < original;) {
                const int32_t wanted = original - done < StoredTestChunk ? original - done : StoredTestChunk;
                if (ReadBytesAt(tools.Archive, dataPos + done, tools.Scratch, wanted) != wanted) return;
                crc = UpdateCrc32(crc, tools.Scratch, static_cast<size_t>(wanted));
                done += wanted;
            }
        }
        job.Crc = crc;
        job.Usable = true;
        return;
    }
    if (SeekFile(tools.Archive, dataPos, 0) < 0) return;
    TransferState transfer;
    ClearTransferCounters(&transfer);
    transfer.StepBytes = 0;
    transfer.Crc = 0xFFFFFFFFu;
    transfer.PackedLeft = static_cast<int32_t>(run.CompressedSize);
    transfer.OriginalSize = original;
    const DecodeOutput output = testing_ ? NoDecodeOutput() : OutputTo(ByteSink{AppendDecoded, &job});
    const DecodeObserver observer = {StopRequested, &stop_};
    const ByteSource input = SourceFromFile(tools.Archive);
    const uint32_t status = run.Method == 4 ? DecodeFastestEntry(*tools.TheDecoder, transfer, input, output, observer)
                                            : DecodeHuffmanEntry(*tools.TheDecoder, transfer, input, output, observer);
    // A broken stream fails the same way wherever it is decoded; anything
    // else (a read of this handle, the output's room, a stop) is left to the
    // entry's turn.
    if (status != StatusOk && status != StatusBadTable) return;
    job.Status = status;
    job.Crc = transfer.Crc;
    job.FullBytes = transfer.BytesDone;
    job.Usable = true;
}

bool DecodeAhead::PrepareJob(DecodedEntry& job, AheadWorkerTools& tools) {
    const RunEntry& run = list_->Entries[job.Index];
    // Only a file the calling thread would write whole, as it stands.
    if (!job.Usable || job.Status != StatusOk || job.Length != static_cast<int32_t>(run.OriginalSize) ||
        ~job.Crc != run.FileCrc || (job.Length > 0 && job.Data == nullptr))
        return false;
    ArcFileItem item;
    LoadRunEntry(*list_, job.Index, &item);
    BuildOutputPath(item.Name, outputPath_, basePath_, pathMode_, job.Path);
    PathParts parts;
    SplitPath(job.Path, &parts);
    char directory[PathBufferSize];
    const size_t driveLength = CopyString(directory, parts.Drive, sizeof directory);
    CopyString(directory + driveLength, parts.Dir, sizeof directory - driveLength);
    const size_t nameLength = CopyString(job.Name, parts.Name, sizeof job.Name);
    CopyString(job.Name + nameLength, parts.Ext, sizeof job.Name - nameLength);
    if (job.Path[0] == 0 || directory[0] == 0 || job.Name[0] == 0) return false;
    const MadeFolderNote note = {[](void* made, const char* path) { static_cast<MadeFolders*>(made)->NoteMade(path); },
                                 &made_};
    const size_t baseLength = std::strlen(outputPath_);
    // The folder of the worker's last file serves again while its path
    // still names it (on Windows, where it is held, always).
    const bool kept = tools.Folder.Handle != -1 && std::strcmp(tools.Folder.Path, directory) == 0 &&
                      FolderStillAt(tools.Folder, directory);
    FolderOpening opening = kept ? FolderOpening::Opened : OpenOutputFolder(directory, baseLength, false, &tools.Folder);
    if (opening == FolderOpening::Failed && FoldersFreeToMake(job.Index, directory))
        opening = OpenOutputFolder(directory, baseLength, true, &tools.Folder, NothingSeen, &note);
    if (opening != FolderOpening::Opened) return false;
    // A name taken is the replace question's, at the entry's turn.
    uint32_t attributes;
    if (!TemporaryNameFits(tools.Folder) || KindInFolder(tools.Folder, job.Name, &attributes) != NameKind::Missing)
        return false;
    const FileHandle file = CreateTemporaryFile(tools.Folder, job.Name, job.TempName, &job.CreatedAttributes);
    if (file == InvalidHandle) return false;
    bool written = HoldSameFolder(tools.Folder, job.Folder);
    for (int32_t done = 0; written && done < job.Length;) {
        const int32_t count = WriteBytes(job.Data + done, job.Length - done, file);
        written = count > 0;
        done += written ? count : 0;
    }
    // The stamp as it most likely comes out, so that the turn mostly finds
    // it set; the turn converts it as always and sets it where it differs.
    job.StampSet = false;
    if (written && (run.HasUnixTime != 0 || GuessDosStampTime(run.DosStamp, &job.StampSeconds))) {
        if (run.HasUnixTime != 0) job.StampSeconds = run.UnixTime;
        job.StampSet = SetFileUnixTime(file, job.StampSeconds) == 0;
    }
    if (!written) {
        CloseFile(file);
        DeleteInFolder(tools.Folder, job.TempName);
        CloseOutputFolder(job.Folder);
        return false;
    }
    job.File = file;
    job.Prepared = true;
    return true;
}

namespace {

// True when path names directory or one of its folders below the output
// directory (its first baseLength characters), letters in either case.
bool NamesFolderOf(const char* path, const char* directory, size_t baseLength) {
    const size_t length = std::strlen(path);
    if (length <= baseLength || std::strlen(directory) <= length || directory[length] != '\\') return false;
    for (size_t i = 0; i < length; ++i) {
        const char a = path[i], b = directory[i];
        if (a != b && !((a ^ b) == 0x20 && ((a | 0x20) >= 'a' && (a | 0x20) <= 'z'))) return false;
    }
    return true;
}

}  // namespace

bool DecodeAhead::FoldersFreeToMake(int32_t index, const char* directory) const {
    const size_t baseLength = std::strlen(outputPath_);
    // The entries from the one at its turn up to this one's: a file of one
    // of them where a folder of this one would go must find the name free.
    for (int32_t i = turn_.load(); i < index; ++i) {
        const RunEntry& run = list_->Entries[i];
        if ((run.Attributes & AttrDirectory) != 0 ||
            (run.NameLength > 0 && list_->Names[run.NameStart + run.NameLength - 1] == '\\'))
            continue;
        ArcFileItem item;
        LoadRunEntry(*list_, i, &item);
        char path[PathBufferSize];
        BuildOutputPath(item.Name, outputPath_, basePath_, pathMode_, path);
        if (NamesFolderOf(path, directory, baseLength)) return false;
    }
    return true;
}

void DecodeAhead::DropPrepared(DecodedEntry& job) {
    if (!job.Prepared) return;
    CloseFile(job.File);
    DeleteInFolder(*job.Folder, job.TempName);
    job.File = InvalidHandle;
    job.Prepared = false;
}

void DecodeAhead::ReleaseTaken() {
    DecodedEntry& job = SlotOf(taken_);
    DropPrepared(job);
    EngineFree(job.Data);
    job.Data = nullptr;
    heldBytes_ -= job.Held;
    job.Held = 0;
    ready_[taken_ % slotCount_] = false;
    ++taken_;
    holding_ = false;
    // Workers waiting for room in the ring are woken once a quarter of it is
    // free, so that each wakes to several entries rather than one.  The
    // entry the calling thread waits for next always has room (the whole
    // ring is free then), so no wait outlasts the need.
    if (ringWaiters_ > 0 && taken_ + slotCount_ - claimed_ >= (slotCount_ + 3) / 4) slotFree_.notify_all();
    if (heldWaiters_ > 0) heldFreed_.notify_all();
}

DecodedEntry* DecodeAhead::Take(int32_t index) {
    if (workerCount_ == 0 || !DecodesAhead(*list_, index)) return nullptr;
    turn_.store(index);
    std::unique_lock<std::mutex> hold(lock_);
    if (holding_) ReleaseTaken();
    for (;;) {
        const uint64_t slot = taken_ % slotCount_;
        jobDone_.wait(hold, [&] { return taken_ < claimed_ && ready_[slot]; });
        DecodedEntry& job = slots_[slot];
        // The entries the calling thread passed over (skipped, or ended
        // before their turn) are dropped on the way.
        if (job.Index < index) {
            ReleaseTaken();
            continue;
        }
        holding_ = true;
        return job.Usable && job.Index == index ? &job : nullptr;
    }
}

void DecodeAhead::Stop() {
    if (workerCount_ > 0) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_.store(true);
        }
        slotFree_.notify_all();
        heldFreed_.notify_all();
        for (int32_t i = 0; i < workerCount_; ++i) JoinWorkerThread(workers_[i]);
        workerCount_ = 0;
    }
    if (slots_ != nullptr)
        for (uint64_t i = 0; i < slotCount_; ++i) {
            EngineFree(slots_[i].Data);
            if (slots_[i].Folder != nullptr) {
                DropPrepared(slots_[i]);
                CloseOutputFolder(slots_[i].Folder);
                slots_[i].Folder->~OutputFolder();
            }
        }
    EngineFree(folders_);
    folders_ = nullptr;
    if (writing_) made_.RemoveUnreached(std::strlen(outputPath_));
    writing_ = false;
    EngineFree(slots_);
    EngineFree(ready_);
    slots_ = nullptr;
    ready_ = nullptr;
}

}  // namespace arj

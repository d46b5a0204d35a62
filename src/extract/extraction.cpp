// The extraction and test driver: it binds the archive it is given, the
// output file of each entry and the engine's session (transfer record,
// settings) to the decoders, which take all of those as parameters.
#include "extract/extraction.h"

#include <cstring>

#include "decode/decoder.h"
#include "decode/fastest_decoder.h"
#include "decode/huffman_decoder.h"
#include "extract/decode_ahead.h"
#include "extract/output_batch.h"
#include "extract/output_path.h"
#include "extract/written_paths.h"
#include "core/progress.h"
#include "core/engine_state.h"
#include "core/thread_setting.h"
#include "format/entry_find_data.h"
#include "format/archive_scan.h"
#include "format/directory_rule.h"
#include "format/volume_set.h"
#include "platform/allocator.h"
#include "platform/crc32.h"
#include "platform/file_system.h"
#include "platform/file_time.h"
#include "platform/output_folder.h"

namespace arj {

namespace {

constexpr int32_t StoredChunk = 65536;
constexpr int32_t SignalExtracting = 2;
constexpr int32_t SignalTesting = 11;

// The session's decoder: the engine extracts and tests on one thread.
Decoder SessionDecoder;

// The output limit of every run (0: none), and what the run in progress may
// still write.
uint64_t OutputLimit = 0;
struct OutputBudget {
    bool Limited;
    uint64_t Left;
    bool Exceeded;  // a write was refused
};
OutputBudget Budget = {false, 0, false};

// Writes to the output file (context) within the budget: a write that would
// go past it writes nothing and fails.
int32_t WriteWithinBudget(void* context, const uint8_t* data, int32_t size) {
    if (size < 0 || static_cast<uint64_t>(size) > Budget.Left) {
        Budget.Exceeded = true;
        return -1;
    }
    const int32_t written = WriteBytes(data, size, *static_cast<const FileHandle*>(context));
    if (written > 0) Budget.Left -= static_cast<uint64_t>(written);
    return written;
}

// False, with StatusOutputLimit, when the entry's size alone would take the
// run past its limit.
bool EntryFitsBudget(const ArcFileItem* entry) {
    if (!Budget.Limited || entry->OriginalSize <= Budget.Left) return true;
    SetStatus(StatusOutputLimit);
    return false;
}

uint32_t ReportWindow(void*, const TransferState& transfer) {
    ReportProgress(transfer);
    return Status();
}

// Closes the output file of an entry that failed; deletes it unless broken
// files are to be kept (a CRC mismatch deletes it regardless).  A kept file
// goes under its own name, over an old one, as a finished one would.
void DiscardOutput(FileHandle output, OutputTarget& target, bool keepAllowed) {
    const bool keep = keepAllowed && Engine.Decomp.KeepBrokenFiles != 0;
    const bool marked = target.TempName[0] != 0;
    if (keep && marked) ClearUnfinishedMarkOpen(output);
    CloseFile(output);
    if (!keep)
        DeleteOutputFile(&target);
    else if (PlaceOutputFile(&target) && marked)
        ClearUnfinishedMarkPlaced(*target.Folder, target.Name);
    ReleaseOutputTarget(&target);
}

void SignalRunStart(const RunList& list) {
    const auto& slot = Engine.Callbacks.SignalProc;
    if (slot.Proc == nullptr) return;
    int64_t total = 0;
    for (int32_t i = 0; i < list.Count; ++i)
        if (list.Entries[i].Partial == 0) total += static_cast<int64_t>(list.Entries[i].OriginalSize);
    slot.Proc(slot.User, total, Engine.Testing ? SignalTesting : SignalExtracting);
}

// Extracts (or tests) one directory entry.  False when the run must end.
bool ExtractDirectory(const ArcFileItem* entry, const char* outputPath, const OutputPathCheck& check,
                      DecodeAhead& ahead) {
    if (Engine.NoOutput) return true;
    ahead.NoteReached(outputPath);
    // Made as the folders of a file are, and given its attributes through
    // the folder opened, never through a link.
    // The folder kept for the files that follow, which mostly lie in it.
    OutputFolder* folder;
    const FolderOpening opening =
        OpenKeptFolder(outputPath, std::strlen(Engine.OutputPath), !check.NameIsFolder, NothingSeen, &folder);
    if (opening != FolderOpening::Opened) {
        SetStatus(opening == FolderOpening::LinkMet ? StatusLinkInPath : StatusFileError);
        return false;
    }
    SetAttributesInFolder(*folder, ".", entry->Attributes & ~AttrDirectory);
    ReleaseKeptFolder();
    return true;
}

// The output of a file entry while it is written: one entry's file, or a
// file split over volumes while its pieces come in, each written on where
// the one before it ended.
struct OutputFile {
    FileHandle File = InvalidHandle;
    char Path[PathBufferSize] = "";
    OutputTarget Target;
    uint64_t Written = 0;  // where the next piece goes on
    uint32_t DosStamp = 0;
    bool HasUnixTime = false;  // a UNIX-host entry: its POSIX time, to the second
    uint32_t UnixTime = 0;
    uint32_t Attributes = 0;
    bool Open = false;     // a split file waits for its next piece
    bool StampSet = false; // written ahead: its last-write time is StampHad already
    int64_t StampHad = 0;
};

// Writes count bytes of an entry decoded ahead through batch; false, with
// the status set, when the write failed.
bool WriteDecoded(OutputBatch& batch, const uint8_t* data, int32_t count) {
    if (count <= 0) return true;
    const int32_t written = batch.WriteThrough(data, count);
    if (written == count) return true;
    if (Status() == StatusOk) SetStatus(written < 0 ? StatusFileError : StatusWriteShort);
    return false;
}

// Hands on an entry that a worker decoded ahead (decode_ahead.h) as
// decoding it here would: the transfer record prepared as DecodeEntryData
// does, a progress report per full window (per 64 KB chunk of a stored
// entry, which goes on to the end after a refusal) with the same values,
// the decoded bytes written (unless batch is null, when testing) in runs of
// up to OutputBatchBytes, and the status a broken stream ends with after
// the windows before it.  What was reported is written before a refusal
// ends the entry; the tail only when the entry did not fail.
void ReplayDecodedEntry(const ArcFileItem* entry, const DecodedEntry& job, TransferState& transfer,
                        OutputBatch* batch) {
    ClearTransferCounters(&transfer);
    transfer.StepBytes = 0;
    transfer.Crc = 0xFFFFFFFFu;
    transfer.PackedLeft = static_cast<int32_t>(entry->CompressedSize);
    transfer.OriginalSize = static_cast<int32_t>(entry->OriginalSize);
    const bool stored = entry->Method == 0;
    const int32_t step = stored ? StoredChunk : DecodeWindowSize;
    const int32_t counted = stored ? transfer.OriginalSize : job.FullBytes;
    int32_t done = 0, written = 0;
    bool writing = batch != nullptr;
    while (done < counted) {
        const int32_t count = counted - done < step ? counted - done : step;
        // The stored copy reports a chunk before handing it on, the decoders
        // report a window after; either way the bytes before it go out when
        // it would overfill the batch, as through the batch's sink.
        if (stored) {
            transfer.BytesDone += count;
            transfer.StepBytes = count;
            ReportProgress(transfer);
        }
        if (writing && done - written + count > OutputBatchBytes) {
            writing = WriteDecoded(*batch, job.Data + written, done - written);
            written = done;
            if (!writing) break;
        }
        done += count;
        if (!stored) {
            transfer.BytesDone = static_cast<int32_t>(static_cast<uint32_t>(transfer.BytesDone) + static_cast<uint32_t>(count));
            transfer.StepBytes = count;
            ReportProgress(transfer);
            if (Status() != StatusOk) break;
        }
    }
    // A broken stream fails after its windows (a failed write came first).
    if (Status() == StatusOk && job.Status != StatusOk) SetStatus(job.Status);
    // A whole entry goes out with its tail; one that ended early, with what
    // was handed on before the end.
    const int32_t end = Status() == StatusOk ? job.Length : done;
    if (writing && end > written) WriteDecoded(*batch, job.Data + written, end - written);
    transfer.Crc = job.Crc;
}

// Decodes the data of entry (a whole file or one piece of it) from archive
// into output, which is open unless nothing is written, and checks its
// CRC-32; an entry a worker decoded ahead (ahead) is handed on from there.
// The writes go out in batches (output_batch.h).  On a failure the file is
// discarded and the status tells why.
// writtenAhead: the file holds the entry already (a worker wrote it ahead),
// so the replay only reports.
bool DecodeInto(const ArchiveFile& archive, const ArcFileItem* entry, OutputFile& output,
                const DecodedEntry* ahead = nullptr, bool writtenAhead = false) {
    static OutputBatch batch;
    const bool writing = !Engine.NoOutput && !writtenAhead;
    // The limit, when one is set, counts what reaches the file.
    if (writing) batch.Begin(Budget.Limited ? ByteSink{WriteWithinBudget, &output.File} : SinkToFile(output.File));
    if (ahead != nullptr) {
        ReplayDecodedEntry(entry, *ahead, Engine.Transfer, writing ? &batch : nullptr);
    } else {
        const DecodeOutput sink = Engine.NoOutput ? NoDecodeOutput() : OutputTo(batch.Sink());
        DecodeEntryData(entry, Engine.Transfer, archive, sink);
    }
    if (writing) {
        // What was gathered goes out before the file is finished or
        // discarded, so a kept file holds every window reported.
        const uint32_t failure = batch.Finish();
        if (failure != StatusOk && Status() == StatusOk) SetStatus(failure);
    }
    if (Budget.Exceeded) SetStatus(StatusOutputLimit);
    if (Status() != StatusOk) {
        // A file cut at the limit is never kept, nor one written ahead,
        // which holds more than was reported.
        if (!Engine.NoOutput) DiscardOutput(output.File, output.Target, !Budget.Exceeded && !writtenAhead);
        output.Open = false;
        return false;
    }
    Engine.Transfer.Crc = ~Engine.Transfer.Crc;
    if (Engine.Transfer.Crc != entry->FileCrc) {
        SetStatus(StatusCrcError);
        if (!Engine.NoOutput) DiscardOutput(output.File, output.Target, false);
        output.Open = false;
        return false;
    }
    output.Written += entry->OriginalSize;
    return true;
}

// Gives the finished file its stamp and attributes and puts it in place.
bool FinishOutput(OutputFile& output) {
    output.Open = false;
    if (Engine.NoOutput) return true;
    const bool marked = output.Target.TempName[0] != 0;
    if (marked) ClearUnfinishedMarkOpen(output.File);
    if (output.HasUnixTime) {
        if (!output.StampSet || output.StampHad != static_cast<int64_t>(output.UnixTime))
            SetFileUnixTime(output.File, output.UnixTime);
    } else if (output.StampSet) {
        SetFileDosStampOver(output.File, output.DosStamp, output.StampHad);
    } else {
        SetFileDosStamp(output.File, output.DosStamp);
    }
    CloseFile(output.File);
    if (!PlaceOutputFile(&output.Target)) {
        ReleaseOutputTarget(&output.Target);
        SetStatus(StatusFileError);
        return false;
    }
    if (marked) ClearUnfinishedMarkPlaced(*output.Target.Folder, output.Target.Name);
    uint32_t attributes = output.Attributes;
    if (Engine.Decomp.ClearArchiveBit != 0) attributes &= ~AttrArchive;
    SetAttributesInFolder(*output.Target.Folder, output.Target.Name, attributes, output.Target.CreatedAttributes);
    ReleaseOutputTarget(&output.Target);
    return true;
}

// Extracts (or tests) one file entry of archive, or the first piece of a
// file that goes on in the next volume (goesOn), whose file then stays open
// in output.  False when the run must end.
// An entry a worker wrote ahead (ahead->Prepared) goes into place when
// CreateOutputFile finds it where this thread would make the file; else it
// is done here as any other.
bool ExtractFile(const ArchiveFile& archive, const ArcFileItem* entry, const RunEntry& run, const char* outputPath,
                 const OutputPathCheck& check, bool goesOn, OutputFile& output, DecodedEntry* ahead,
                 DecodeAhead& pipeline) {
    output = OutputFile();
    CopyString(output.Path, outputPath, sizeof output.Path);
    output.DosStamp = entry->DosStamp;
    output.HasUnixTime = run.HasUnixTime != 0;
    output.UnixTime = run.UnixTime;
    output.Attributes = entry->Attributes;
    if (!EntryFitsBudget(entry)) return false;
    bool adopted = false;
    if (!Engine.NoOutput) {
        pipeline.NoteReached(outputPath);
        const bool offered = ahead != nullptr && ahead->Prepared && std::strcmp(ahead->Path, outputPath) == 0;
        const PreparedOutput prepared = offered ? PreparedOutput{ahead->Folder, ahead->Name, ahead->TempName, ahead->File,
                                                                 ahead->CreatedAttributes}
                                                : PreparedOutput{};
        const OutputCreation created = CreateOutputFile(&output.File, output.Path, std::strlen(Engine.OutputPath),
                                                        check, &output.Target, offered ? &prepared : nullptr, &adopted);
        if (adopted) {
            ahead->Prepared = false;
            ahead->File = InvalidHandle;
            output.StampSet = ahead->StampSet;
            output.StampHad = ahead->StampSeconds;
        }
        // A prepared file not taken holds its bytes no more: the entry is
        // decoded here.
        if (ahead != nullptr && ahead->Prepared) ahead = nullptr;
        if (created != OutputCreation::Created) {
            ReleaseOutputTarget(&output.Target);
            SetStatus(created == OutputCreation::LinkMet ? StatusLinkInPath : StatusFileError);
            return false;
        }
    }
    output.Open = true;
    if (!DecodeInto(archive, entry, output, ahead, adopted)) return false;
    return goesOn || FinishOutput(output);
}

// Writes (or tests) the next piece of the split file open in output from
// archive: it must start where the file has come to, else the file is
// removed (StatusArchiveDamaged), never left with a hole or an overlap.
// The file is finished with its last piece.  False when the run must end.
bool ExtractNextPiece(const ArchiveFile& archive, const ArcFileItem* entry, uint32_t piecePos, bool goesOn,
                      OutputFile& output) {
    if (piecePos != output.Written || !EntryFitsBudget(entry)) {
        if (Status() == StatusOk) SetStatus(StatusArchiveDamaged);
        if (!Engine.NoOutput) DiscardOutput(output.File, output.Target, false);
        output.Open = false;
        return false;
    }
    if (!DecodeInto(archive, entry, output)) return false;
    return goesOn || FinishOutput(output);
}

// The volume of the set that holds the entries of a run in turn: archive
// itself (index 0), or the one of the later volumes open in other.
class RunVolumes {
public:
    explicit RunVolumes(ArchiveFile& archive) : Archive(archive) {}
    ~RunVolumes() { CloseArchiveFile(Other.File); }
    RunVolumes(const RunVolumes&) = delete;
    RunVolumes& operator=(const RunVolumes&) = delete;

    // The volume index, open; null with the status set when it cannot be
    // opened (StatusVolumeMissing, or StatusArchiveDamaged for a file that
    // holds no archive).
    const ArchiveFile* Open(uint16_t index) {
        if (index == 0) return &Archive;
        if (OtherIndex == index && Other.File.Handle != InvalidHandle) return &Other.File;
        CloseArchiveFile(Other.File);
        OtherIndex = 0;
        const VolumeOpening opening = OpenSetVolume(Archive.Path, index, &Other);
        if (opening != VolumeOpening::Opened) {
            SetStatus(opening == VolumeOpening::Missing ? StatusVolumeMissing : StatusArchiveDamaged);
            return nullptr;
        }
        OtherIndex = index;
        return &Other.File;
    }

private:
    ArchiveFile& Archive;
    SetVolume Other;
    uint16_t OtherIndex = 0;
};

// An entry of the run failed (the status says why): true when the host's
// failed-entry callback lets the run go on, the status cleared.
bool HostLetsRunGoOn(const ArcFileItem* entry) {
    const auto& slot = Engine.Callbacks.EntryFailedProc;
    const uint32_t status = Status();
    // A cancel and the output limit end the run whatever the host would say.
    if (slot.Proc == nullptr || status == StatusOk || status == StatusCancelled || status == StatusOutputLimit)
        return false;
    char name[PathBufferSize + 1];
    name[0] = '\\';
    CopyString(name + 1, entry->Name, sizeof name - 1);
    if (slot.Proc(slot.User, name, status) == 0) return false;
    SetStatus(StatusOk);
    return true;
}

}  // namespace

const DecodeObserver HostProgress = {ReportWindow, nullptr};

void SetOutputLimit(uint64_t bytes) { OutputLimit = bytes; }

int32_t DecideOverwrite(const ArcFileItem* entry, const char* outputPath, bool* deferReset) {
    if (deferReset != nullptr) *deferReset = false;
    const auto reset = [&] {
        if (deferReset != nullptr && !IsDirectoryEntry(entry))
            *deferReset = true;
        else
            ResetToArchiveAttribute(outputPath);
    };
    // A deferred reset finds out itself whether a file is there to reset
    // (CreateOutputFile), so OverwriteAll needs no look at it here.
    if (Engine.Decomp.OverwriteAll != 0 && deferReset != nullptr && !IsDirectoryEntry(entry)) {
        *deferReset = true;
        return OverwriteReplace;
    }
    FindDataRecord existing;
    if (!FindFileData(outputPath, &existing)) return OverwriteReplace;
    // OverwriteAll asks for every replacement: a read-only file is made
    // writable first, as the yes answer does.
    if (Engine.Decomp.OverwriteAll != 0) {
        reset();
        return OverwriteReplace;
    }
    // Without a question to ask the file is replaced as it stands: the host
    // never agreed to lose a read-only file, which then stays and fails the
    // entry (CreateOutputFile).
    const auto& slot = Engine.Callbacks.ReplaceProc;
    if (slot.Proc == nullptr) return OverwriteReplace;
    if (IsDirectoryEntry(entry)) {
        reset();
        return OverwriteReplace;
    }
    FindDataRecord replacement;
    DescribeEntry(entry, &replacement);
    const int32_t answer = slot.Proc(slot.User, &existing, &replacement);
    if (answer == OverwriteReplace) reset();
    return answer;
}

void CopyStoredEntry(TransferState& transfer, FileHandle input, const DecodeOutput& output, const uint8_t* held) {
    uint8_t* buffer = nullptr;
    if (held == nullptr) {
        buffer = static_cast<uint8_t*>(EngineAlloc(StoredChunk));
        if (buffer == nullptr) {
            SetStatus(StatusNoMemory);
            return;
        }
    }
    uint32_t remaining = static_cast<uint32_t>(transfer.OriginalSize);
    transfer.StepBytes = 0;
    // A stored entry's data are its original bytes: one that claims more
    // than its compressed size would read the headers behind it as data.
    if (remaining > static_cast<uint32_t>(transfer.PackedLeft)) {
        SetStatus(StatusBadTable);
        EngineFree(buffer);
        return;
    }
    // The copy runs to the end of the entry even after the host asked to
    // stop; the run ends behind it.  Held bytes go in the same chunks as
    // read ones, so the reports are the same.
    while (remaining > 0) {
        const int32_t wanted = remaining < static_cast<uint32_t>(StoredChunk) ? static_cast<int32_t>(remaining) : StoredChunk;
        const uint8_t* data = held;
        int32_t got = wanted;
        if (held != nullptr) {
            held += wanted;
        } else {
            data = buffer;
            got = ReadBytes(buffer, wanted, input);
        }
        if (got == 0) {
            // The archive ends inside the entry's data (a refused report
            // keeps its own status).
            if (Status() == StatusOk) SetStatus(StatusBadTable);
            break;
        }
        if (got < 0) {
            SetStatus(StatusFileError);
            break;
        }
        transfer.Crc = UpdateCrc32(transfer.Crc, data, static_cast<size_t>(got));
        transfer.BytesDone += got;
        transfer.StepBytes = got;
        ReportProgress(transfer);
        if (output.Write) {
            const int32_t written = output.Sink.Write(output.Sink.Context, data, got);
            if (written != got) {
                SetStatus(written < 0 ? StatusFileError : StatusWriteShort);
                break;
            }
        }
        remaining -= static_cast<uint32_t>(got);
    }
    EngineFree(buffer);
}

void DecodeEntryData(const ArcFileItem* entry, TransferState& transfer, const ArchiveFile& source,
                     const DecodeOutput& output) {
    const FileHandle archive = source.Handle;
    ClearTransferCounters(&transfer);
    transfer.StepBytes = 0;
    transfer.Crc = 0xFFFFFFFFu;
    transfer.PackedLeft = static_cast<int32_t>(entry->CompressedSize);
    transfer.OriginalSize = static_cast<int32_t>(entry->OriginalSize);
    const int64_t dataPos = static_cast<int64_t>(entry->HeaderPos) + entry->HeaderLength;
    if (entry->HeaderLength < 0 || dataPos > INT32_MAX) {
        SetStatus(StatusFileError);
        return;
    }
    // The data of a small entry usually came in with the scan's read of its
    // header: the copy or the decoder then takes them from there, and the
    // archive is neither positioned nor read.  An entry cut off by the end
    // of the file never lies whole in the chunk, so it is read (and fails)
    // as before.
    const uint8_t* held = entry->Method >= 0 && entry->Method <= 4
                              ? ScannedBytesAt(source, static_cast<int32_t>(dataPos), transfer.PackedLeft)
                              : nullptr;
    if (held != nullptr) {
        if (entry->Method != 0) ServeNextEntryFromMemory(SessionDecoder, held, transfer.PackedLeft);
    } else if (SeekFile(archive, static_cast<int32_t>(dataPos), 0) < 0) {
        SetStatus(StatusFileError);
        return;
    }
    switch (entry->Method) {
        case 0: CopyStoredEntry(transfer, archive, output, held); break;
        case 1:
        case 2:
        case 3: SetStatus(DecodeHuffmanEntry(SessionDecoder, transfer, SourceFromFile(archive), output, HostProgress)); break;
        case 4: SetStatus(DecodeFastestEntry(SessionDecoder, transfer, SourceFromFile(archive), output, HostProgress)); break;
        default: break;  // unknown methods decode nothing and fail their CRC
    }
}

void ExtractEntries(ArchiveFile& archive, const RunList& list) {
    if (!OpenArchiveFile(archive)) {
        SetStatus(StatusFileError);
        return;
    }
    // The workers start before the host hears of the run: nothing of theirs
    // reaches it.
    DecodeAhead ahead;
    // Files are written ahead too, but for a run whose writes are budgeted
    // (each write counts against the limit in order) or whose broken files
    // are kept (a kept file holds what was reported when the run ended).
    const AheadOutput aheadOutput = {Engine.OutputPath, Engine.BasePath, Engine.Decomp.PathMode};
    const bool writeAhead =
        FilesWrittenAhead && Engine.NoOutput == 0 && OutputLimit == 0 && Engine.Decomp.KeepBrokenFiles == 0;
    const int32_t threads = WorkersCanHelp(list) ? EngineThreadCount() : 1;
    ahead.Start(archive, list, threads, Engine.NoOutput != 0, writeAhead ? &aheadOutput : nullptr);
    SignalRunStart(list);
    Budget = {OutputLimit != 0 && !Engine.NoOutput, OutputLimit, false};
    ForgetCheckedFolders();
    CloseKeptFolder();
    // The stamps of one run are converted in the zone as it is read at the
    // run's first conversion.
    SettleLocalTime();
    const auto& nameSlot = Engine.Callbacks.FileNameProc;
    const auto& renamedSlot = Engine.Callbacks.RenamedProc;
    WrittenPaths written;
    RunVolumes volumes(archive);
    OutputFile output;
    bool partialMet = false;
    bool skippingPieces = false;  // the host kept the file whose pieces follow
    ArcFileItem item;
    const ArcFileItem* entry = &item;
    for (int32_t index = 0; index < list.Count; ++index) {
        const RunEntry& run = list.Entries[index];
        // A file that is not whole in the volumes read is never taken for
        // whole: its pieces are passed over, and the run says so at its end.
        if (run.Partial != 0) {
            partialMet = true;
            continue;
        }
        const bool goesOn = (run.PieceFlags & FlagVolume) != 0;
        LoadRunEntry(list, index, &item);
        // Where an entry fails, the host may let the run go on behind it:
        // what was written of its file goes, and so do its further pieces.
        const auto goOnPastFailure = [&]() {
            if (!HostLetsRunGoOn(entry)) return false;
            if (output.Open && !Engine.NoOutput) DiscardOutput(output.File, output.Target, false);
            output.Open = false;
            skippingPieces = goesOn;
            return true;
        };
        if (entry->Garbled) {
            SetStatus(StatusGarbled);
            if (goOnPastFailure()) continue;
            break;
        }
        if ((run.PieceFlags & FlagGoesOnFrom) != 0) {
            // The next piece of the file its previous piece began.
            if (skippingPieces) {
                skippingPieces = goesOn;
                continue;
            }
            const ArchiveFile* volume = volumes.Open(run.Volume);
            if (volume == nullptr || !ExtractNextPiece(*volume, entry, run.PiecePos, goesOn, output)) {
                if (goOnPastFailure()) continue;
                break;
            }
            continue;
        }
        // A test names the output path only to the host's name callback.
        char outputPath[PathBufferSize] = "";
        if (!Engine.NoOutput || nameSlot.Proc != nullptr)
            BuildOutputPath(entry->Name, Engine.OutputPath, Engine.BasePath, Engine.Decomp.PathMode, outputPath);
        // A file whose output path an earlier file of this run took goes
        // beside it under "NAME (2).EXT", ... instead of over it; the host
        // hears the new path and then a warning.
        bool renamed = false;
        if (!Engine.NoOutput && !IsDirectoryEntry(entry) && written.Holds(outputPath)) {
            char variant[PathBufferSize];
            if (!written.FreeVariant(outputPath, variant)) {
                SetStatus(StatusFileError);
                if (goOnPastFailure()) continue;
                break;
            }
            CopyString(outputPath, variant, sizeof outputPath);
            renamed = true;
        }
        if (nameSlot.Proc != nullptr || (renamed && renamedSlot.Proc != nullptr)) {
            char source[PathBufferSize + 1];
            source[0] = '\\';
            CopyString(source + 1, entry->Name, sizeof source - 1);
            if (nameSlot.Proc != nullptr) nameSlot.Proc(nameSlot.User, source, outputPath);
            if (renamed && renamedSlot.Proc != nullptr) renamedSlot.Proc(renamedSlot.User, source, outputPath);
        }
        // What the folders looked at before were, the host's code may have
        // changed since.
        if (nameSlot.Proc != nullptr || Engine.Callbacks.ProgressProc.Proc != nullptr ||
            (renamed && renamedSlot.Proc != nullptr))
            ForgetCheckedFolders();
        // An entry whose extended header failed its CRC-32 is not trusted
        // with a file: the run fails at it (once named), as at a CRC error.
        if (run.Damaged != 0) {
            SetStatus(StatusCrcError);
            if (goOnPastFailure()) continue;
            break;
        }
        OutputPathCheck check = NothingKnown;
        if (!Engine.NoOutput) {
            // Refused before the host is asked about what lies behind a link.
            if (FindLinkBelow(outputPath, std::strlen(Engine.OutputPath), &check)) {
                SetStatus(StatusLinkInPath);
                if (goOnPastFailure()) continue;
                break;
            }
            // Nothing has a free name, so there is nothing to ask about.
            if (!check.NameFree) {
                bool resetExisting = false;
                const int32_t decision = DecideOverwrite(entry, outputPath, &resetExisting);
                if (Engine.Callbacks.ReplaceProc.Proc != nullptr) {
                    ForgetCheckedFolders();
                    check = NothingKnown;
                }
                check.ResetExisting = resetExisting;
                if (decision == OverwriteSkip) {
                    skippingPieces = goesOn;
                    continue;
                }
                if (decision == OverwriteStop) {
                    SetStatus(StatusCancelled);
                    break;
                }
            }
        }
        if (IsDirectoryEntry(entry)) {
            if (!ExtractDirectory(entry, outputPath, check, ahead) && !goOnPastFailure()) break;
            continue;
        }
        const ArchiveFile* volume = volumes.Open(run.Volume);
        if (volume == nullptr || !ExtractFile(*volume, entry, run, outputPath, check, goesOn, output,
                                            ahead.Take(index), ahead)) {
            if (goOnPastFailure()) continue;
            break;
        }
        if (!Engine.NoOutput && !written.Add(outputPath)) {
            SetStatus(StatusNoMemory);
            break;
        }
    }
    // A run that ended early drops what was decoded ahead of it.
    ahead.Stop();
    // A run that ended inside a split file leaves nothing of it.
    if (output.Open && !Engine.NoOutput) DiscardOutput(output.File, output.Target, false);
    if (partialMet && Status() == StatusOk) SetStatus(StatusVolumeMissing);
    ForgetCheckedFolders();
    CloseKeptFolder();
    // The host's own local-time conversions go on from where the run's left
    // the C library.
    SettleLocalTime();
    CloseArchiveFile(archive);
}

void ExtractSelectedEntries(ArchiveFile& archive, const FileMaskList* masks) {
    SetStatus(StatusOk);
    RunList list = EmptyRunList;
    ScanFacts facts;
    const ScanEnd end = ScanArchiveForRun(archive, &list, masks, SessionScope(), &facts);
    if (Status() == StatusOk) ExtractEntries(archive, list);
    CloseArchiveFile(archive);
    // The files whole in the volumes that were there, or around the damage
    // of a damaged or cut archive, are extracted; the run still fails, since
    // the archive was not read whole.
    if (Status() == StatusOk && end != ScanEnd::MarkerMet) SetStatus(DamageStatusOf(end));
    ReleaseRunList(&list);
}

void TestEveryEntry(ArchiveFile& archive) {
    // An empty mask list selects every entry, as "*.*" does.
    const FileMaskList everything = {nullptr, nullptr};
    RunList list = EmptyRunList;
    ScanFacts facts;
    const ScanEnd end = ScanArchiveForRun(archive, &list, &everything, SessionScope(), &facts);
    Engine.Testing = 1;
    Engine.NoOutput = 1;
    if (Status() == StatusOk) ExtractEntries(archive, list);
    CloseArchiveFile(archive);
    // Entries that all pass do not make a whole archive: one cut behind an
    // entry (or at any header boundary) lacks its end marker, and a damaged
    // header hides every entry behind it.
    if (Status() == StatusOk && end != ScanEnd::MarkerMet) SetStatus(DamageStatusOf(end));
    Engine.Testing = 0;
    Engine.NoOutput = 0;
    ReleaseRunList(&list);
}

}  // namespace arj

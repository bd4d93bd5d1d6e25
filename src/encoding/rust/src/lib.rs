//! C ABI over encoding_rs for src/encoding/encoding.cpp, and lower-casing for
//! src/encoding/lowercase.cpp (module `lowercase`).
//!
//! Every function tolerates null pointers (a null byte pointer reads as an empty slice, a null
//! handle does nothing) and none of them can panic on any input: the crate is built with
//! `panic = "abort"`, so a panic would end the process rather than unwind into C++.

use core::ffi::c_void;

mod lowercase;

use encoding_rs::{
    CoderResult, DecoderResult, EncoderResult, Encoding, EUC_JP, SHIFT_JIS, UTF_16BE, UTF_16LE,
    UTF_8,
};

// Values of the C++ enum tabvista::encoding::Encoding, in declaration order.
const TV_UTF8: u32 = 0;
const TV_UTF16LE: u32 = 1;
const TV_UTF16BE: u32 = 2;
const TV_SHIFT_JIS: u32 = 3;
const TV_EUC_JP: u32 = 4;

// "&#65533;": what a malformed UTF-8 sequence handed to the encoder becomes, since U+FFFD is
// unmappable in both legacy targets.
const REPLACEMENT_NCR: &[u8] = b"&#65533;";

// U+FFFD in UTF-8.
const REPLACEMENT: &[u8] = b"\xEF\xBF\xBD";

// The longest numeric character reference: "&#1114111;".
const NCR_MAX: usize = 10;

fn encoding_of(code: u32) -> Option<&'static Encoding> {
    match code {
        TV_UTF8 => Some(UTF_8),
        TV_UTF16LE => Some(UTF_16LE),
        TV_UTF16BE => Some(UTF_16BE),
        TV_SHIFT_JIS => Some(SHIFT_JIS),
        TV_EUC_JP => Some(EUC_JP),
        _ => None,
    }
}

/// # Safety
/// `ptr` must be null or point to `len` readable bytes that outlive the returned slice.
unsafe fn bytes<'a>(ptr: *const u8, len: usize) -> &'a [u8] {
    if ptr.is_null() || len == 0 {
        &[]
    } else {
        core::slice::from_raw_parts(ptr, len)
    }
}

/// Whether a sample is UTF-8. When the sample was cut out of a longer line (`truncated`), the
/// cut may split the last character, so an incomplete but so far well-formed sequence at the
/// very end is accepted; any other malformation is not.
///
/// # Safety
/// `ptr` must be null or point to `len` readable bytes.
#[no_mangle]
pub unsafe extern "C" fn tv_enc_utf8_sample_is_valid(
    ptr: *const u8,
    len: usize,
    truncated: bool,
) -> bool {
    let sample = bytes(ptr, len);
    let valid = Encoding::utf8_valid_up_to(sample);
    if valid == sample.len() {
        return true;
    }
    if !truncated {
        return false;
    }
    // `valid` is where the first bad sequence starts; an incomplete sequence is at most 3 bytes.
    let tail = &sample[valid..];
    if tail.len() > 3 {
        return false;
    }
    // With `last == false` the decoder keeps a well-formed prefix pending and reports only
    // sequences that no further bytes could repair.
    let mut decoder = UTF_8.new_decoder_without_bom_handling();
    let mut out = [0u8; 16];
    let (result, read, _) = decoder.decode_to_utf8_without_replacement(tail, &mut out, false);
    matches!(result, DecoderResult::InputEmpty) && read == tail.len()
}

/// Number of U+FFFD in the WHATWG decode of the bytes in the given encoding, or `usize::MAX`
/// for an unknown encoding code.
///
/// # Safety
/// `ptr` must be null or point to `len` readable bytes.
#[no_mangle]
pub unsafe extern "C" fn tv_enc_replacement_count(
    encoding: u32,
    ptr: *const u8,
    len: usize,
) -> usize {
    let Some(encoding) = encoding_of(encoding) else {
        return usize::MAX;
    };
    let mut src = bytes(ptr, len);
    let mut decoder = encoding.new_decoder();
    // Fixed scratch space: the output is only counted, so it is decoded piece by piece without
    // allocating.
    let mut out = [0u16; 1024];
    let mut count = 0usize;
    loop {
        let (result, read, written, _) = decoder.decode_to_utf16(src, &mut out, true);
        count += out[..written]
            .iter()
            .filter(|&&unit| unit == 0xFFFD)
            .count();
        src = &src[read..];
        if let CoderResult::InputEmpty = result {
            return count;
        }
    }
}

/// The bytes of `c` in `encoding` (Shift_JIS or EUC-JP), or an empty slice when it has none.
fn encoded_char<'a>(encoding: &'static Encoding, c: char, out: &'a mut [u8; 8]) -> &'a [u8] {
    let mut text = [0u8; 4];
    let mut encoder = encoding.new_encoder();
    let (result, _, written) =
        encoder.encode_from_utf8_without_replacement(c.encode_utf8(&mut text), out, true);
    match result {
        EncoderResult::InputEmpty => &out[..written],
        _ => &[],
    }
}

/// How much the decode of the bytes in Shift_JIS or EUC-JP looks like ordinary Japanese text,
/// for telling the two apart when neither decode has more U+FFFD than the other:
/// - hiragana, full-width katakana and JIS level-1 kanji count one each for the decoding;
/// - in the Shift_JIS decode, half-width katakana and the kanji whose bytes are 8E A1..DF count
///   one each against it: they are rare in real text, and they are exactly what EUC-JP text
///   looks like read as Shift_JIS (EUC-JP hiragana and kanji fall on half-width katakana bytes,
///   and EUC-JP half-width katakana are 8E A1..DF).
/// Returns 0 for any other encoding code.
///
/// # Safety
/// `ptr` must be null or point to `len` readable bytes.
#[no_mangle]
pub unsafe extern "C" fn tv_enc_japanese_score(encoding: u32, ptr: *const u8, len: usize) -> i64 {
    let (encoding, shift_jis) = match encoding {
        TV_SHIFT_JIS => (SHIFT_JIS, true),
        TV_EUC_JP => (EUC_JP, false),
        _ => return 0,
    };
    let (text, _) = encoding.decode_without_bom_handling(bytes(ptr, len));
    let mut score = 0i64;
    let mut scratch = [0u8; 8];
    for c in text.chars() {
        score += match c {
            '\u{3041}'..='\u{309F}' | '\u{30A0}'..='\u{30FF}' => 1,
            '\u{FF61}'..='\u{FF9F}' if shift_jis => -1,
            '\u{4E00}'..='\u{9FFF}' => {
                if shift_jis {
                    match encoded_char(SHIFT_JIS, c, &mut scratch) {
                        [0x8E, 0xA1..=0xDF] => -1,
                        _ => i64::from(is_level_one_kanji(c, &mut scratch)),
                    }
                } else {
                    i64::from(is_level_one_kanji(c, &mut scratch))
                }
            }
            _ => 0,
        };
    }
    score
}

/// JIS X 0208 level-1 kanji are rows 16 to 47, EUC-JP lead bytes B0 to CF.
fn is_level_one_kanji(c: char, scratch: &mut [u8; 8]) -> bool {
    matches!(encoded_char(EUC_JP, c, scratch), [0xB0..=0xCF, _])
}

/// Per-thread state of a line decoder: the file's encoding and an output buffer that only
/// grows, so that decoding a file's lines allocates only while lines keep getting longer.
pub struct TvEncLineDecoder {
    encoding: &'static Encoding,
    buffer: Vec<u8>,
    // U+FFFD written for malformed input so far; a U+FFFD the input itself holds is not counted.
    replacements: u64,
}

/// A line decoder for the given encoding code, or null for an unknown code. Free it with
/// `tv_enc_line_decoder_free`.
#[no_mangle]
pub extern "C" fn tv_enc_line_decoder_new(encoding: u32) -> *mut TvEncLineDecoder {
    match encoding_of(encoding) {
        Some(encoding) => Box::into_raw(Box::new(TvEncLineDecoder {
            encoding,
            buffer: Vec::new(),
            replacements: 0,
        })),
        None => core::ptr::null_mut(),
    }
}

/// # Safety
/// `decoder` must be null or a pointer from `tv_enc_line_decoder_new` not freed yet.
#[no_mangle]
pub unsafe extern "C" fn tv_enc_line_decoder_free(decoder: *mut TvEncLineDecoder) {
    if !decoder.is_null() {
        drop(Box::from_raw(decoder));
    }
}

impl TvEncLineDecoder {
    fn decode<'a>(&'a mut self, src: &'a [u8]) -> &'a [u8] {
        // Valid lines are handed back as they are: checking is much cheaper than decoding.
        if self.encoding == UTF_8 && Encoding::utf8_valid_up_to(src) == src.len() {
            return src;
        }
        // A line is text in the file's encoding from its first byte: the file's own byte-order
        // mark was taken off its first line before decoding, and bytes at the start of a later
        // line that look like a mark are ordinary text (EUC-JP EF BB BF A9 is "鏤食", UTF-16LE
        // EF BB BF 30 is "믯タ"), never an override of the encoding.
        let mut decoder = self.encoding.new_decoder_without_bom_handling();
        // The bound is None only if it overflows usize, which no line in memory can reach; the
        // loop below still grows the buffer if it ever is too small.
        let bound = decoder
            .max_utf8_buffer_length(src.len())
            .unwrap_or(src.len());
        if self.buffer.len() < bound {
            self.buffer.resize(bound, 0);
        }
        // The replacing decode of encoding_rs, spelled out so that each replacement is counted.
        let mut read = 0usize;
        let mut written = 0usize;
        loop {
            let (result, r, w) = decoder.decode_to_utf8_without_replacement(
                &src[read..],
                &mut self.buffer[written..],
                true,
            );
            read += r;
            written += w;
            match result {
                DecoderResult::InputEmpty => break,
                DecoderResult::OutputFull => {
                    let more = self.buffer.len().max(64);
                    self.buffer
                        .resize(self.buffer.len().saturating_add(more), 0);
                }
                DecoderResult::Malformed(_, _) => {
                    if self.buffer.len() - written < REPLACEMENT.len() {
                        let more = self.buffer.len().max(64);
                        self.buffer
                            .resize(self.buffer.len().saturating_add(more), 0);
                    }
                    self.buffer[written..written + REPLACEMENT.len()].copy_from_slice(REPLACEMENT);
                    written += REPLACEMENT.len();
                    self.replacements += 1;
                }
            }
        }
        &self.buffer[..written]
    }
}

/// Decodes one line to UTF-8, in the decoder's encoding and without byte-order-mark sniffing,
/// and returns its first byte, storing its length in `*out_len`.
/// The result points either into the input (a valid UTF-8 line of a UTF-8 file) or into the
/// decoder's buffer; it stays valid until the next call on the same decoder or until the input
/// is released, whichever comes first. Returns null, and stores nothing, if `decoder` or
/// `out_len` is null.
///
/// # Safety
/// `decoder` must be null or a live pointer from `tv_enc_line_decoder_new`, used by one thread
/// at a time; `ptr` must be null or point to `len` readable bytes; `out_len` must be null or
/// writable.
#[no_mangle]
pub unsafe extern "C" fn tv_enc_line_decoder_decode(
    decoder: *mut TvEncLineDecoder,
    ptr: *const u8,
    len: usize,
    out_len: *mut usize,
) -> *const u8 {
    if decoder.is_null() || out_len.is_null() {
        return core::ptr::null();
    }
    let decoder = &mut *decoder;
    let decoded = decoder.decode(bytes(ptr, len));
    *out_len = decoded.len();
    decoded.as_ptr()
}

/// U+FFFD characters the decoder has written for malformed input since it was made (a U+FFFD
/// that the input itself holds is not counted), or 0 for a null decoder.
///
/// # Safety
/// `decoder` must be null or a live pointer from `tv_enc_line_decoder_new`.
#[no_mangle]
pub unsafe extern "C" fn tv_enc_line_decoder_replacements(decoder: *const TvEncLineDecoder) -> u64 {
    if decoder.is_null() {
        return 0;
    }
    (*decoder).replacements
}

/// Output space that encoding `len` bytes of UTF-8 into the target needs when every character
/// is mappable (plus room for one numeric character reference), or 0 for a target that is not
/// Shift_JIS or EUC-JP.
#[no_mangle]
pub extern "C" fn tv_enc_encode_bound(target: u32, len: usize) -> usize {
    match target {
        TV_SHIFT_JIS | TV_EUC_JP => encoding_of(target)
            .and_then(|encoding| {
                encoding
                    .new_encoder()
                    .max_buffer_length_from_utf8_if_no_unmappables(len)
            })
            .unwrap_or(usize::MAX),
        _ => 0,
    }
}

/// Called once for each character written as a numeric character reference, with its code point
/// and the context pointer given to `tv_enc_encode`.
pub type TvEncUnmappable = Option<unsafe extern "C" fn(context: *mut c_void, code_point: u32)>;

/// Writes `&#N;` for the code point at the start of `dst`, which has room for `NCR_MAX` bytes,
/// and returns its length.
fn write_ncr(code_point: u32, dst: &mut [u8]) -> usize {
    let mut digits = [0u8; 7];
    let mut count = 0usize;
    let mut number = code_point;
    loop {
        digits[count] = b'0' + (number % 10) as u8;
        count += 1;
        number /= 10;
        if number == 0 {
            break;
        }
    }
    dst[0] = b'&';
    dst[1] = b'#';
    for i in 0..count {
        dst[2 + i] = digits[count - 1 - i];
    }
    dst[2 + count] = b';';
    3 + count
}

/// Encodes UTF-8 into Shift_JIS or EUC-JP, writing unmappable characters as decimal numeric
/// character references, exactly as encoding_rs's replacing encoder does, and telling
/// `on_unmappable` (when not null) of each of them: a reference in the output cannot be told
/// from the same text typed by a user, so this is the only place where they are known.
/// Encodes as much as fits into `dst`, stores the number of input bytes consumed in `*read` and
/// returns the number of bytes written; the caller calls again with the rest of the input and
/// more room until everything is read. Input that is not UTF-8 is not expected, but each maximal
/// malformed subsequence is written as the reference for U+FFFD rather than trusted (and
/// reported as U+FFFD). Reads nothing for any other target, or if `read` is null.
///
/// # Safety
/// `src` must be null or point to `src_len` readable bytes; `dst` must be null or point to
/// `dst_len` writable bytes not overlapping them; `read` must be null or writable;
/// `on_unmappable` must be safe to call with `context`.
#[no_mangle]
pub unsafe extern "C" fn tv_enc_encode(
    target: u32,
    src: *const u8,
    src_len: usize,
    dst: *mut u8,
    dst_len: usize,
    read: *mut usize,
    on_unmappable: TvEncUnmappable,
    context: *mut c_void,
) -> usize {
    if read.is_null() {
        return 0;
    }
    *read = 0;
    let encoding = match target {
        TV_SHIFT_JIS => SHIFT_JIS,
        TV_EUC_JP => EUC_JP,
        _ => return 0,
    };
    let src = bytes(src, src_len);
    let dst: &mut [u8] = if dst.is_null() || dst_len == 0 {
        &mut []
    } else {
        core::slice::from_raw_parts_mut(dst, dst_len)
    };
    let report = |code_point: u32| {
        if let Some(callback) = on_unmappable {
            callback(context, code_point);
        }
    };
    // Shift_JIS and EUC-JP encoders keep no state between characters, so a fresh one per call
    // (a plain value, nothing allocated) continues exactly where the previous call stopped.
    let mut encoder = encoding.new_encoder();
    let mut consumed = 0usize;
    let mut written = 0usize;
    'input: while consumed < src.len() {
        let rest = &src[consumed..];
        // encoding_rs's validator is the faster one; std's error tells how long the malformed
        // subsequence is.
        let valid = Encoding::utf8_valid_up_to(rest);
        // SAFETY: the first `valid` bytes were just validated as UTF-8.
        let text = core::str::from_utf8_unchecked(&rest[..valid]);
        let bad_len = match core::str::from_utf8(&rest[valid..]) {
            Ok(_) => 0,
            Err(error) => error.error_len().unwrap_or(rest.len() - valid),
        };
        let mut text_read = 0usize;
        while text_read < text.len() {
            // Room for one reference is kept back, so an unmappable character can always be
            // written once the encoder has taken it.
            if dst.len() - written < NCR_MAX {
                consumed += text_read;
                break 'input;
            }
            let limit = dst.len() - NCR_MAX;
            let (result, r, w) = encoder.encode_from_utf8_without_replacement(
                &text[text_read..],
                &mut dst[written..limit],
                true,
            );
            text_read += r;
            written += w;
            match result {
                EncoderResult::InputEmpty => {}
                EncoderResult::OutputFull => {
                    consumed += text_read;
                    break 'input;
                }
                EncoderResult::Unmappable(unmappable) => {
                    written += write_ncr(unmappable as u32, &mut dst[written..]);
                    report(unmappable as u32);
                }
            }
        }
        consumed += text_read;
        if bad_len == 0 {
            break;
        }
        if dst.len() - written < REPLACEMENT_NCR.len() {
            break;
        }
        dst[written..written + REPLACEMENT_NCR.len()].copy_from_slice(REPLACEMENT_NCR);
        written += REPLACEMENT_NCR.len();
        consumed += bad_len;
        report(0xFFFD);
    }
    *read = consumed;
    written
}

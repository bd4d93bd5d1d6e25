//! Lower-casing for the search of a sheet's cells, for src/encoding/lowercase.cpp.
//!
//! The page searches the rows it holds with JavaScript's `String.prototype.toLowerCase`, and the
//! backend must find exactly the same cells: both implement Unicode default case conversion, the
//! final-sigma rule included, as Rust's `str::to_lowercase` does.

use crate::bytes;

/// Writes the lower-cased form of the UTF-8 text at `src` to `dst` when it has room for all of
/// it, and returns the lower-cased form's length in bytes either way (the caller grows `dst` and
/// calls again when it was larger than `dst_len`; `dst` then holds an unspecified prefix).
/// Returns `usize::MAX`, writing nothing, when the text is not UTF-8.
///
/// # Safety
/// `src` must be null or point to `len` readable bytes; `dst` must be null or point to `dst_len`
/// writable bytes not overlapping them.
#[no_mangle]
pub unsafe extern "C" fn tv_text_to_lowercase(
    src: *const u8,
    len: usize,
    dst: *mut u8,
    dst_len: usize,
) -> usize {
    let Ok(text) = core::str::from_utf8(bytes(src, len)) else {
        return usize::MAX;
    };
    let dst: &mut [u8] = if dst.is_null() || dst_len == 0 {
        &mut []
    } else {
        core::slice::from_raw_parts_mut(dst, dst_len)
    };
    // Only capital sigma depends on its neighbours; std handles that context, at the price of
    // allocating a String. Every other character maps on its own, exactly as str::to_lowercase
    // maps it (both use char::to_lowercase's table), so cells without one (nearly all of them)
    // are written straight into `dst`.
    let mut out = Output { dst, written: 0 };
    if text.contains('Σ') {
        out.put(text.to_lowercase().as_bytes());
        return out.written;
    }
    // Characters that stay as they are (most of them) are copied a run at a time.
    let mut run_start = 0usize;
    for (at, c) in text.char_indices() {
        if keeps_case(c) {
            continue;
        }
        let mut lower = c.to_lowercase();
        if lower.len() == 1 && lower.clone().next() == Some(c) {
            continue;
        }
        out.put(&text.as_bytes()[run_start..at]);
        let mut scratch = [0u8; 4];
        for l in &mut lower {
            out.put(l.encode_utf8(&mut scratch).as_bytes());
        }
        run_start = at + c.len_utf8();
    }
    out.put(&text.as_bytes()[run_start..]);
    out.written
}

/// True for characters that certainly have no lower-case mapping, decided without searching the
/// case table: ASCII other than capital letters, and kana and kanji, which Japanese sheets are
/// full of (U+3000 to U+9FFF; checked against the table for every code point).
fn keeps_case(c: char) -> bool {
    if c.is_ascii() {
        !c.is_ascii_uppercase()
    } else {
        ('\u{3000}'..='\u{9FFF}').contains(&c)
    }
}

/// The caller's buffer: bytes past its end are counted, not written.
struct Output<'a> {
    dst: &'a mut [u8],
    written: usize,
}

impl Output<'_> {
    fn put(&mut self, bytes: &[u8]) {
        let end = self.written + bytes.len();
        if let Some(out) = self.dst.get_mut(self.written..end) {
            out.copy_from_slice(bytes);
        }
        self.written = end;
    }
}

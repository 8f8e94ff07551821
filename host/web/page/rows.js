// Sets of rows as ascending, inclusive [first, last] ranges, as the server sends them.

export function contains(ranges, row) {
  let lo = 0;
  let hi = ranges.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const [first, last] = ranges[mid];
    if (row < first) hi = mid - 1;
    else if (row > last) lo = mid + 1;
    else return true;
  }
  return false;
}

function normalized(ranges) {
  const sorted = ranges.filter(([a, b]) => a <= b).sort((x, y) => x[0] - y[0]);
  const out = [];
  for (const [a, b] of sorted) {
    const last = out[out.length - 1];
    if (last && a <= last[1] + 1) last[1] = Math.max(last[1], b);
    else out.push([a, b]);
  }
  return out;
}

// Ctrl+click: the row leaves the set when it is in it, else joins it.
export function toggled(ranges, row) {
  if (!contains(ranges, row)) return normalized([...ranges.map((r) => [...r]), [row, row]]);
  const out = [];
  for (const [a, b] of ranges) {
    if (row < a || row > b) out.push([a, b]);
    else {
      if (a <= row - 1) out.push([a, row - 1]);
      if (row + 1 <= b) out.push([row + 1, b]);
    }
  }
  return out;
}

export function union(ranges, first, last) {
  return normalized([...ranges.map((r) => [...r]), [Math.min(first, last), Math.max(first, last)]]);
}

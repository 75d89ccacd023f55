// Keeps the helper library non-empty while no helper exists.

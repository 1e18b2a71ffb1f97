// SPDX-License-Identifier: MIT
// The pcmz codec in Verilog-2001: the encoder and the decoder of the codec
// library (codec/pcmz/codec.h), bit for bit, as combinational logic that
// synthesises. Samples are 16-bit two's complement; codes are the library's
// 8-bit layout, not G.711's octets.
//
// Encoding: the sample is reduced to 14 bits (an arithmetic shift by two),
// its magnitude clipped at 8158 and biased by 33, and the biased magnitude's
// leading one gives the segment (bit 5 for segment 0 up to bit 12 for
// segment 7) with the four bits below it, the step. The code is
// {7 - segment, sign, step}: the sign bit is 1 for a positive sample outside
// segment 0 and 0 for a negative one, reversed in segment 0; the step is
// stored as it is only for a positive sample outside segment 0, and as
// 15 - step everywhere else.
//
// Decoding: the code's high nibble picks a row with a base and a step size,
// and the sample is base + step size * the low nibble. Rows 0x0 to 0xD
// follow one rule (row 2k: base -2^(15-k); row 2k+1: base 2^(14-k); step
// size 2^(10-k)); rows 0xE and 0xF are base 0 and -128, step size 8.

// One file holds both modules, named for the codec rather than for either.
/* verilator lint_off DECLFILENAME */

module pcmz_encode (
    input  wire [15:0] sample,
    output wire [7:0]  code
);
    wire        negative = sample[15];
    wire [13:0] reduced = sample[15:2];
    // The magnitude of the 14-bit value: 8192 for the most negative one.
    wire [13:0] absolute = negative ? ~reduced + 14'd1 : reduced;
    wire [12:0] magnitude = absolute > 14'd8158 ? 13'd8158 : absolute[12:0];
    // 33 + magnitude is a quarter of the 16-bit scale's 132 + 4 * magnitude,
    // whose two low bits are always zero.
    wire [12:0] biased = magnitude + 13'd33;

    // The segment is the place of biased's leading one above bit 5 (33 at
    // least, biased has one there or at bit 5); the step, the four bits
    // below it.
    reg [2:0] segment;
    reg [3:0] step;
    integer s;
    always @* begin
        segment = 3'd0;
        step = biased[4:1];
        for (s = 1; s < 8; s = s + 1) begin
            if (biased[5 + s]) begin
                segment = s[2:0];
                step = biased[s + 1 +: 4];
            end
        end
    end

    wire outside_zero = segment != 3'd0;
    wire sign_bit = outside_zero ? ~negative : negative;
    wire [3:0] stored_step = (outside_zero && !negative) ? step : ~step;
    assign code = {3'd7 - segment, sign_bit, stored_step};

    // The bits a 14-bit reduction and the step never look at.
    wire unused_bits = &{1'b0, sample[1:0], biased[0]};
endmodule

module pcmz_decode (
    input  wire [7:0]  code,
    output wire [15:0] sample
);
    wire [3:0] row = code[7:4];
    wire [3:0] row_pair = {1'b0, row[3:1]};
    reg [15:0] base;
    reg [3:0]  step_log2;
    always @* begin
        if (row == 4'hE) begin
            base = 16'h0000;
            step_log2 = 4'd3;
        end else if (row == 4'hF) begin
            base = 16'hFF80; // -128
            step_log2 = 4'd3;
        end else begin
            // All ones shifted left by n is -2^n.
            base = row[0] ? 16'h4000 >> row_pair : 16'hFFFF << (4'd15 - row_pair);
            step_log2 = 4'd10 - row_pair;
        end
    end
    assign sample = base + ({12'd0, code[3:0]} << step_log2);
endmodule

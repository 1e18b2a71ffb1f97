-- SPDX-License-Identifier: MIT
-- The pcmz codec in VHDL-2008: the encoder and the decoder of the codec
-- library (codec/pcmz/codec.h), bit for bit, as combinational logic that
-- synthesises; the same rules as hdl/pcmz_codec.v. Samples are 16-bit two's
-- complement; codes are the library's 8-bit layout, not G.711's octets.
--
-- Encoding: the sample is reduced to 14 bits (an arithmetic shift by two),
-- its magnitude clipped at 8158 and biased by 33, and the biased magnitude's
-- leading one gives the segment (bit 5 for segment 0 up to bit 12 for
-- segment 7) with the four bits below it, the step. The code is
-- {7 - segment, sign, step}: the sign bit is 1 for a positive sample outside
-- segment 0 and 0 for a negative one, reversed in segment 0; the step is
-- stored as it is only for a positive sample outside segment 0, and as
-- 15 - step everywhere else.
--
-- Decoding: the code's high nibble picks a row with a base and a step size,
-- and the sample is base + step size * the low nibble. Rows 0x0 to 0xD
-- follow one rule (row 2k: base -2^(15-k); row 2k+1: base 2^(14-k); step
-- size 2^(10-k)); rows 0xE and 0xF are base 0 and -128, step size 8.

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity pcmz_encode is
    port (
        sample : in std_logic_vector(15 downto 0);
        code : out std_logic_vector(7 downto 0)
    );
end entity pcmz_encode;

architecture rtl of pcmz_encode is
    signal reduced : signed(13 downto 0);
    signal absolute : unsigned(14 downto 0);
    signal magnitude : unsigned(12 downto 0);
    signal biased : unsigned(12 downto 0);
begin
    reduced <= signed(sample(15 downto 2));
    -- The magnitude of the 14-bit value, clipped: 8192 for the most negative.
    absolute <= unsigned(abs (resize(reduced, 15)));
    magnitude <= to_unsigned(8158, 13) when absolute > 8158 else resize(absolute, 13);
    -- 33 + magnitude is a quarter of the 16-bit scale's 132 + 4 * magnitude,
    -- whose two low bits are always zero.
    biased <= magnitude + 33;

    process (all)
        variable segment : natural range 0 to 7;
        variable step : unsigned(3 downto 0);
        variable sign_bit : std_logic;
    begin
        -- biased is 33 at least: its leading one is bit 5 or above.
        segment := 0;
        for s in 1 to 7 loop
            if biased(5 + s) = '1' then
                segment := s;
            end if;
        end loop;
        step := biased(4 + segment downto 1 + segment);
        if segment /= 0 then
            sign_bit := not sample(15);
        else
            sign_bit := sample(15);
        end if;
        if segment = 0 or sample(15) = '1' then
            step := not step;
        end if;
        code <= std_logic_vector(to_unsigned(7 - segment, 3)) & sign_bit & std_logic_vector(step);
    end process;
end architecture rtl;

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity pcmz_decode is
    port (
        code : in std_logic_vector(7 downto 0);
        sample : out std_logic_vector(15 downto 0)
    );
end entity pcmz_decode;

architecture rtl of pcmz_decode is
begin
    process (all)
        variable row : natural range 0 to 15;
        variable base : signed(15 downto 0);
        variable step_log2 : natural range 3 to 10;
    begin
        row := to_integer(unsigned(code(7 downto 4)));
        if row = 16#E# then
            base := to_signed(0, 16);
            step_log2 := 3;
        elsif row = 16#F# then
            base := to_signed(-128, 16);
            step_log2 := 3;
        elsif row mod 2 = 0 then
            -- All ones shifted left by n is -2^n.
            base := shift_left(to_signed(-1, 16), 15 - row / 2);
            step_log2 := 10 - row / 2;
        else
            base := shift_left(to_signed(1, 16), 14 - row / 2);
            step_log2 := 10 - row / 2;
        end if;
        sample <= std_logic_vector(base + signed(shift_left(resize(unsigned(code(3 downto 0)), 16), step_log2)));
    end process;
end architecture rtl;
